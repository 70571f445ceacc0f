// The Java host's run of the game: the Java arguments become argv (program
// name first, UTF-8) and the game's entry runs on the calling thread, which is
// the Java host's main thread; the game's service requests then go back into
// Java on that same thread.
#include "engine/java_host.h"

#include "engine/app.h"
#include "process_signals.h"

#include <string>
#include <vector>

namespace {

std::string utf8FromUtf16(const jchar* s, jsize n) {
    std::string out;
    out.reserve(size_t(n));
    for (jsize i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

namespace eng {

int runFromJava(JNIEnv* env, jobjectArray jargs, GameMain entry, const char* program) {
    std::vector<std::string> args{program};
    jsize count = jargs ? env->GetArrayLength(jargs) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(jargs, i));
        if (!s) continue;
        const jchar* chars = env->GetStringChars(s, nullptr);
        if (chars) {
            args.push_back(utf8FromUtf16(chars, env->GetStringLength(s)));
            env->ReleaseStringChars(s, chars);
        } else {
            env->ExceptionClear();  // out of memory: the argument is left out
        }
        env->DeleteLocalRef(s);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return runGame(entry, int(args.size()), argv.data());
}

}  // namespace eng

// LapTap.quit(int): the Java host caught SIGINT or SIGTERM with its own handler
// before the game took the signals over (or after it gave them back).
extern "C" JNIEXPORT void JNICALL Java_com_dravenko_laptap_LapTap_quit(JNIEnv*, jclass, jint signal) {
    eng::QuitSignals::raise(int(signal));
}
