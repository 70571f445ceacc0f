#include "engine/plist.h"
