// A JNI method signature split into its parts, and whether a request's
// argument fits a parameter: shared by the Java bridge and the browser's.
#pragma once

#include "engine/jni_bridge.h"

#include <string_view>
#include <vector>

namespace eng::jni {

struct Signature {
    std::vector<std::string_view> params;  // one JNI type each
    char returns = 0;                      // 'V', 'I', 'L' (objects and arrays)...
    bool valid = false;
};

// Splits "(Ljava/lang/String;J)V" into its parameter types and return kind.
inline Signature parseSignature(std::string_view sig) {
    Signature out;
    if (sig.empty() || sig[0] != '(') return out;
    auto typeEnd = [&](size_t at) -> size_t {  // one past the type starting at `at`, or 0
        size_t p = at;
        while (p < sig.size() && sig[p] == '[') ++p;
        if (p >= sig.size()) return 0;
        if (sig[p] == 'L') {
            size_t semi = sig.find(';', p);
            return semi == std::string_view::npos ? 0 : semi + 1;
        }
        return std::string_view("ZBCSIJFD").find(sig[p]) == std::string_view::npos ? 0 : p + 1;
    };
    size_t p = 1;
    while (p < sig.size() && sig[p] != ')') {
        size_t end = typeEnd(p);
        if (end == 0) return out;
        out.params.push_back(sig.substr(p, end - p));
        p = end;
    }
    if (p >= sig.size()) return out;
    ++p;
    if (p + 1 == sig.size() && sig[p] == 'V') {
        out.returns = 'V';
    } else {
        size_t end = typeEnd(p);
        if (end != sig.size()) return out;
        out.returns = (sig[p] == 'L' || sig[p] == '[') ? 'L' : sig[p];
    }
    out.valid = true;
    return out;
}

inline bool argFits(const Arg& arg, std::string_view type) {
    switch (arg.kind) {
    case Arg::Kind::Text: return type == "Ljava/lang/String;";
    case Arg::Kind::Long: return type == "J";
    case Arg::Kind::Int: return type == "I";
    case Arg::Kind::Bool: return type == "Z";
    }
    return false;
}

// Whether `args` fit the parameters of `sig`, in number and kind.
inline bool argsFit(const Signature& sig, std::initializer_list<Arg> args) {
    bool fit = sig.valid && sig.params.size() == args.size();
    for (size_t i = 0; fit && i < args.size(); ++i) fit = argFits(args.begin()[i], sig.params[i]);
    return fit;
}

}  // namespace eng::jni
