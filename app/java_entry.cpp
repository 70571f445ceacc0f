// The native method of the desktop Java host, com.dravenko.laptap.LapTap.run(String[]):
// the game's entry runs on the host's thread.
#include "entry.h"

#include "engine/java_host.h"

extern "C" JNIEXPORT jint JNICALL Java_com_dravenko_laptap_LapTap_run(JNIEnv* env, jclass, jobjectArray args) {
    return eng::runFromJava(env, args, laptap_main, kProductName);
}
