// The bridge to static Java methods, for the services the Java side carries out.
//
// A request names a class path ("com/dravenko/utils/NativeUtils"), a method, its
// JNI signature and the arguments. Every request looks the method up afresh,
// calls it synchronously on the calling thread and goes on; nothing is cached
// and no result is read. A request is dropped (with the pending Java exception
// cleared, so none is left behind to abort the VM later) when:
//   - there is no Java VM: the plain native binary; dropped silently;
//   - the class or the method with that exact signature is missing;
//   - the arguments do not match the signature's parameters (a programmer's
//     mistake: assert; one warning in release builds).
// An exception thrown by the Java method itself is logged in one warning and
// cleared.
//
// The VM comes from JNI_OnLoad when the Java host loads the game's library, or
// from setJavaVM (a native program that creates its own VM, such as a test).
//
// In the browser there is no VM: each request goes to the page's JavaScript
// side, to the method of that name of the object the page gives for the class
// path (engine/src/jni_bridge_web.cpp); setJavaVM and javaVM are not there.
#pragma once

#ifdef __EMSCRIPTEN__
struct JavaVM_;
using JavaVM = JavaVM_;
#else
#include <jni.h>
#endif

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace eng::jni {

/// One argument of a request: UTF-8 text (becomes a java.lang.String for a
/// parameter "Ljava/lang/String;", released after the call), or a number for
/// a parameter "J" (long), "I" (int) or "Z" (boolean).
struct Arg {
    enum class Kind { Text, Long, Int, Bool };
    Kind kind;
    std::string_view text;
    int64_t number = 0;

    Arg(std::string_view t) : kind(Kind::Text), text(t) {}
    Arg(const char* t) : kind(Kind::Text), text(t ? t : "") {}
    static Arg javaLong(int64_t v) { return Arg(Kind::Long, v); }
    static Arg javaInt(int32_t v) { return Arg(Kind::Int, v); }
    static Arg javaBool(bool v) { return Arg(Kind::Bool, v ? 1 : 0); }

private:
    Arg(Kind k, int64_t v) : kind(k), number(v) {}
};

/// Calls the static method `method` with JNI signature `signature` of the class
/// `classPath` (slashes, as FindClass takes it) with `args`. Whatever the
/// method returns is discarded. True if the method was called and returned
/// without an exception; callers of the game's services ignore the result.
bool callStatic(const char* classPath, const char* method, const char* signature,
                std::initializer_list<Arg> args = {});

/// The VM requests go to; nullptr drops every request (the plain binary).
/// The VM is not owned: whoever created it destroys it, after setJavaVM(nullptr).
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();

}  // namespace eng::jni
