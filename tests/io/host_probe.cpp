// Stands in for the game in the Java host test: prints the arguments it is
// handed and submits their count, so the script can see both ends of the host.
#include "engine/java_host.h"
#include "services/ThirdPartyInterface.h"

#include <cstdio>

namespace {

int probeMain(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) std::printf("arg %d: %s\n", i, argv[i]);
    std::fflush(stdout);
    ThirdPartyInterface::reportHighScore(argc);
    ThirdPartyInterface::showInterstitial();
    return 7;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_dravenko_laptap_LapTap_run(JNIEnv* env, jclass, jobjectArray args) {
    return eng::runFromJava(env, args, probeMain, "laptap");
}
