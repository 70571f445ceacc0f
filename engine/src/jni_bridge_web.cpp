// The services' requests in the browser: the page's JavaScript side stands
// where the Java component stands on a phone. A request goes to
// Module.javaClasses[classPath][method] with its arguments as JavaScript values
// (text as strings, numbers as numbers, booleans as booleans), synchronously,
// and whatever it returns is dropped. A class or a method the page lacks
// drops the request with one warning, as a missing Java method does; a method
// that throws is logged in one warning.
#include "engine/jni_bridge.h"

#include "engine/json.h"
#include "engine/log.h"
#include "jni_signature.h"

#include <emscripten/emscripten.h>

#include <cassert>
#include <string>

namespace eng::jni {

namespace {

// 0: called; 1: no such class or method; 2: it threw (the message in `error`).
EM_JS(int, laptap_call_page, (const char* classPath, const char* method, const char* argsJson, char* error,
                              int errorSize), {
    const cls = (Module['javaClasses'] || {})[UTF8ToString(classPath)];
    const name = UTF8ToString(method);
    const fn = cls && Object.prototype.hasOwnProperty.call(cls, name) ? cls[name] : null;
    if (typeof fn !== 'function') return 1;
    try {
        fn.apply(cls, JSON.parse(UTF8ToString(argsJson)));
        return 0;
    } catch (e) {
        stringToUTF8(String(e), error, errorSize);
        return 2;
    }
});

}  // namespace

bool callStatic(const char* classPath, const char* method, const char* signature, std::initializer_list<Arg> args) {
    const bool fit = argsFit(parseSignature(signature), args);
    assert(fit && "JNI request arguments do not match the method signature");
    if (!fit) {
        logWarning("JNI: arguments do not fit %s.%s%s; request dropped", classPath, method, signature);
        return false;
    }
    std::string json = "[";
    for (const Arg& arg : args) {
        if (json.size() > 1) json += ',';
        switch (arg.kind) {
        case Arg::Kind::Text: appendJsonString(json, arg.text); break;
        // A Java long is 64 bits; a JavaScript number holds the game's 32-bit scores exactly.
        case Arg::Kind::Long:
        case Arg::Kind::Int: json += std::to_string(arg.number); break;
        case Arg::Kind::Bool: json += arg.number ? "true" : "false"; break;
        }
    }
    json += ']';
    char error[512] = {};
    switch (laptap_call_page(classPath, method, json.c_str(), error, int(sizeof error))) {
    case 0: return true;
    case 1: logWarning("JNI: %s.%s%s not found in the page; request dropped", classPath, method, signature); return false;
    default: logWarning("JNI: %s.%s threw an exception (%s)", classPath, method, error); return false;
    }
}

}  // namespace eng::jni
