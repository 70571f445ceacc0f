#include "images_parts.h"
namespace gen {
void makeParticles(ImageSet&) {}
}
