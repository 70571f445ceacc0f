// Stands in for the game in the Java host test: prints the arguments it is
// handed and submits their count, so the script can see both ends of the host.
#include "services/ThirdPartyInterface.h"

#include <cstdio>

extern "C" int laptap_main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) std::printf("arg %d: %s\n", i, argv[i]);
    std::fflush(stdout);
    ThirdPartyInterface::reportHighScore(argc);
    ThirdPartyInterface::showInterstitial();
    return 7;
}
