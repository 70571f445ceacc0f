// The Java host's side of the engine: the game's library defines the native
// method its Java host class declares and hands its entry here, so the engine
// names no symbol of the game:
//
//   extern "C" JNIEXPORT jint JNICALL Java_com_dravenko_laptap_LapTap_run(JNIEnv* env, jclass, jobjectArray args) {
//       return eng::runFromJava(env, args, laptap_main, "laptap");
//   }
#pragma once

#include <jni.h>

namespace eng {

// The game's entry, as main() is a program's (the same type as in engine/app.h).
using GameMain = int (*)(int argc, char** argv);

// Runs `entry` with `program` and the Java arguments as argv (UTF-8) on the
// calling thread, the Java host's main thread; returns its exit code.
int runFromJava(JNIEnv* env, jobjectArray args, GameMain entry, const char* program);

}  // namespace eng
