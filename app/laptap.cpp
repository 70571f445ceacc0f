// The plain native binary.
#include "entry.h"

#include "engine/app.h"

int main(int argc, char** argv) { return eng::runGame(laptap_main, argc, argv); }
