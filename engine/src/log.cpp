/*
 * Formats printf-style messages for the terminal and writes the trace, a file with one JSON object
 * per line. Warnings and errors pass through printable first, while logLine writes its text as it
 * is. Lines and warnings are also traced as events, stamped with the frame last given to setFrame;
 * errors are not. With no trace open, event does nothing, so callers need not check.
 */
#include "engine/log.h"

#include "engine/json.h"
#include "engine/product.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {

FILE* gTrace = nullptr;
uint64_t gFrame = 0;
trace::WarningSink gWarningSink = nullptr;

std::string vformat(const char* fmt, va_list args) {
    // The first pass measures and uses up its list, so it runs on a copy and leaves args for the
    // second. A format error gives an empty string.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is for the terminator, which lands on the string's own.
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, args);
    return s;
}

// "NAME: " before the game's messages, once it has named itself.
std::string namePrefix() { return productName().empty() ? std::string() : productName() + ": "; }

}  // namespace

void logLine(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    trace::event("log", {{"line", line}});
}

void logWarning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // A path or a name from outside may hold any byte: none reaches the terminal raw.
    std::string line = printable(vformat(fmt, args), 4096);
    va_end(args);
    // A sink takes the warning instead of stderr, without the name prefix; the trace gets it
    // either way.
    if (gWarningSink) {
        gWarningSink(line);
    } else {
        std::fprintf(stderr, "%s%s\n", namePrefix().c_str(), line.c_str());
    }
    trace::event("warning", {{"line", line}});
}

void logError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = printable(vformat(fmt, args), 4096);
    va_end(args);
    std::fprintf(stderr, "%s%s\n", namePrefix().c_str(), line.c_str());
}

namespace {

// The length of the whole UTF-8 character at `s[i]` (2 to 4 bytes, no C1
// control, no overlong form or surrogate), or 0.
size_t utf8Length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned c = byte(i);
    // C0, C1 and anything from F5 up start no valid character, so they get 0 like plain ASCII
    // does.
    size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    unsigned second = byte(i + 1);
    if (c == 0xc2 && second < 0xa0) return 0;                                 // U+0080..U+009F
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0)) return 0;  // overlong, surrogate
    if ((c == 0xf0 && second < 0x90) || (c == 0xf4 && second >= 0x90)) return 0;  // overlong, past U+10FFFF
    return n;
}

}  // namespace

std::string printable(std::string_view text, size_t maxBytes) {
    std::string out;
    size_t i = 0;
    // The limit counts bytes read, not written: an escaped byte becomes four characters (a newline
    // is \x0a), and a UTF-8 character begun before the limit is copied whole.
    while (i < text.size() && i < maxBytes) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            ++i;
        } else if (size_t n = utf8Length(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

namespace trace {

bool open(const std::string& path) {
    // An earlier trace is closed first. If the new file cannot be opened, tracing stays off.
    close();
    gTrace = std::fopen(path.c_str(), "w");
    return gTrace != nullptr;
}

void close() {
    if (gTrace) std::fclose(gTrace);
    gTrace = nullptr;
}

bool isOpen() { return gTrace != nullptr; }
void setFrame(uint64_t frame) { gFrame = frame; }
uint64_t frame() { return gFrame; }
void setWarningSink(WarningSink sink) { gWarningSink = sink; }

void event(std::string_view name, std::initializer_list<Field> fields) {
    if (!gTrace) return;
    std::string out = "{\"frame\":" + std::to_string(gFrame) + ",\"event\":";
    appendJsonString(out, name);
    for (const Field& f : fields) {
        out += ',';
        appendJsonString(out, f.name);
        out += ':';
        if (auto* s = std::get_if<std::string>(&f.value)) {
            appendJsonString(out, *s);
        } else if (auto* i = std::get_if<int64_t>(&f.value)) {
            out += std::to_string(*i);
        } else if (auto* d = std::get_if<double>(&f.value)) {
            char buf[40];
            // JSON has no NaN or infinity, so these become null.
            if (std::isfinite(*d)) {
                std::snprintf(buf, sizeof buf, "%.9g", *d);
            } else {
                std::snprintf(buf, sizeof buf, "null");
            }
            out += buf;
        } else {
            // Whatever is left must be bool: another type in Field would make std::get throw
            // unless it gets a branch above.
            out += std::get<bool>(f.value) ? "true" : "false";
        }
    }
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), gTrace);
    // Flushed per event, so the events before a crash are already in the file.
    std::fflush(gTrace);
}

}  // namespace trace
}  // namespace eng
