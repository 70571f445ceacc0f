/*
 * Sends the game's requests to static Java methods. The VM is stored when Java loads the library,
 * and callStatic does the rest: it checks the arguments against the signature, gets an environment
 * for the calling thread, finds the class and method, converts the arguments and makes the call.
 * What Java returns is dropped; true means only that the method ran without throwing. A failure on
 * the way gives false, and Java exceptions are cleared rather than left for the next JNI call.
 */
#include "engine/jni_bridge.h"

#include "engine/log.h"
#include "jni_signature.h"

#include <cassert>
#include <string>
#include <vector>

namespace eng::jni {

namespace {

JavaVM* gVm = nullptr;

// Standard UTF-8 to UTF-16. NewStringUTF wants "modified UTF-8", which differs
// for NUL and for characters outside the BMP, so the text is converted here;
// a malformed sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        size_t len = 0;
        // The smallest code point that needs this many bytes; anything below it was written too
        // long.
        uint32_t min = 0;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4, min = 0x10000;
        }
        // A stray continuation byte leaves len at 0, and a character cut off by the end of the
        // text fails the second test.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += u'\uFFFD';
            // Steps over one byte only, so a good character after a broken one survives: E2 82 41
            // gives two U+FFFD and then A.
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// Clears a pending exception; true if there was one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

void setJavaVM(JavaVM* vm) { gVm = vm; }
JavaVM* javaVM() { return gVm; }

bool callStatic(const char* classPath, const char* method, const char* signature,
                std::initializer_list<Arg> args) {
    if (!gVm) return false;
    Signature sig = parseSignature(signature);
    // The call below reads each jvalue as the type the signature names, so a mismatch would pass
    // Java garbage.
    const bool fit = argsFit(sig, args);
    assert(fit && "JNI request arguments do not match the method signature");
    if (!fit) {
        logWarning("JNI: arguments do not fit %s.%s%s; request dropped", classPath, method, signature);
        return false;
    }

    JNIEnv* env = nullptr;
    bool attached = false;
    // Yields an environment only on a thread the VM knows; others are attached for this one call.
    jint got = gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED) {
        if (gVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return false;
        attached = true;
    } else if (got != JNI_OK) {
        return false;
    }
    // Calling into Java with an exception pending is not allowed; whoever left
    // it is gone, so it is dropped.
    if (clearException(env)) logWarning("JNI: an earlier Java exception was still pending; cleared");

    bool called = false;
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        // A failed lookup leaves a Java exception pending, which must go before more JNI calls.
        clearException(env);
        logWarning("JNI: class %s not found; %s dropped", classPath, method);
    } else {
        jmethodID id = env->GetStaticMethodID(cls, method, signature);
        if (!id) {
            clearException(env);
            logWarning("JNI: %s.%s%s not found; request dropped", classPath, method, signature);
        } else {
            std::vector<jvalue> values(args.size());
            std::vector<jstring> strings;
            bool made = true;
            size_t i = 0;
            for (const Arg& arg : args) {
                jvalue& v = values[i++];
                switch (arg.kind) {
                case Arg::Kind::Text: {
                    std::u16string utf16 = utf16FromUtf8(arg.text);
                    jstring s = env->NewString(reinterpret_cast<const jchar*>(utf16.data()), jsize(utf16.size()));
                    if (!s) made = false;
                    strings.push_back(s);
                    v.l = s;
                    break;
                }
                case Arg::Kind::Long: v.j = jlong(arg.number); break;
                case Arg::Kind::Int: v.i = jint(arg.number); break;
                case Arg::Kind::Bool: v.z = arg.number ? JNI_TRUE : JNI_FALSE; break;
                }
            }
            if (!made) {
                clearException(env);  // OutOfMemoryError
                logWarning("JNI: could not make the text arguments of %s; request dropped", method);
            } else {
                const jvalue* a = values.data();
                // JNI has one call function per return type, so the letter picks it even though
                // the result is dropped. Objects and arrays both come as 'L' and take the default.
                switch (sig.returns) {
                case 'V': env->CallStaticVoidMethodA(cls, id, a); break;
                case 'Z': env->CallStaticBooleanMethodA(cls, id, a); break;
                case 'B': env->CallStaticByteMethodA(cls, id, a); break;
                case 'C': env->CallStaticCharMethodA(cls, id, a); break;
                case 'S': env->CallStaticShortMethodA(cls, id, a); break;
                case 'I': env->CallStaticIntMethodA(cls, id, a); break;
                case 'J': env->CallStaticLongMethodA(cls, id, a); break;
                case 'F': env->CallStaticFloatMethodA(cls, id, a); break;
                case 'D': env->CallStaticDoubleMethodA(cls, id, a); break;
                default: {
                    jobject result = env->CallStaticObjectMethodA(cls, id, a);
                    if (result) env->DeleteLocalRef(result);
                    break;
                }
                }
                if (clearException(env)) {
                    logWarning("JNI: %s.%s threw an exception; cleared", classPath, method);
                } else {
                    called = true;
                }
            }
            // Local references otherwise last until control returns to Java or the thread
            // detaches, and repeated requests would fill the table.
            for (jstring s : strings) {
                if (s) env->DeleteLocalRef(s);
            }
        }
        env->DeleteLocalRef(cls);
    }
    // Only a thread attached above is detached; one that Java or other code attached keeps its
    // environment.
    if (attached) gVm->DetachCurrentThread();
    return called;
}

}  // namespace eng::jni

// Called by the Java VM when the Java host loads the game's library.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    eng::jni::setJavaVM(vm);
    return JNI_VERSION_1_6;
}
