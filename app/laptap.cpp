// The plain native binary.
#include "entry.h"

int main(int argc, char** argv) { return laptap_main(argc, argv); }
