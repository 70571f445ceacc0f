#include "images_parts.h"
namespace gen {
void makeSplashImages(ImageSet&) {}
}
