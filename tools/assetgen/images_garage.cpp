#include "images_parts.h"
namespace gen {
void makeGarageImages(ImageSet&) {}
}
