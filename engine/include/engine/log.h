// The platform log and the run trace.
//
// logLine writes one debug line to stdout exactly as formatted: no level, no
// prefix, one line per call (the game's fixed debug lines go through it). Every
// line also goes to the trace when one is open.
//
// The trace (`--trace FILE`) is a JSON-lines record of what a run did that a
// test wants to check from outside: each event is one object with "frame" and
// "event" plus fields of its own. Writing it never changes what the game does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

[[gnu::format(printf, 1, 2)]] void logLine(const char* fmt, ...);

// Engine warnings: a missing or bad file, a device that could not be opened.
// One line on stderr, the product's name in front ("laptap: ", engine/product.h),
// also traced as event "warning"; shown as printable() shows text, so a path
// with a control byte or an escape sequence in it reaches the terminal escaped.
[[gnu::format(printf, 1, 2)]] void logWarning(const char* fmt, ...);
// What stops a run before it starts (a bad script, no display): one line on
// stderr, the product's name in front, not traced.
[[gnu::format(printf, 1, 2)]] void logError(const char* fmt, ...);

// `text` as a message can show it on a terminal: printable ASCII and whole
// UTF-8 characters as they are, any other byte (a control byte, an escape
// sequence, a broken UTF-8 sequence) as \xNN; cut after `maxBytes` with "...".
std::string printable(std::string_view text, size_t maxBytes = 256);

namespace trace {

using Value = std::variant<std::string, int64_t, double, bool>;

struct Field {
    std::string_view name;
    Value value;
    Field(std::string_view n, std::string_view v) : name(n), value(std::string(v)) {}
    Field(std::string_view n, const char* v) : name(n), value(std::string(v ? v : "")) {}
    Field(std::string_view n, const std::string& v) : name(n), value(v) {}
    Field(std::string_view n, int v) : name(n), value(int64_t(v)) {}
    Field(std::string_view n, int64_t v) : name(n), value(v) {}
    Field(std::string_view n, uint64_t v) : name(n), value(int64_t(v)) {}
    Field(std::string_view n, double v) : name(n), value(v) {}
    Field(std::string_view n, float v) : name(n), value(double(v)) {}
    Field(std::string_view n, bool v) : name(n), value(v) {}
};

// Opens (truncates) the trace file; false if it cannot be written.
bool open(const std::string& path);
void close();
bool isOpen();
// The frame number stamped on every following event.
void setFrame(uint64_t frame);
uint64_t frame();
void event(std::string_view name, std::initializer_list<Field> fields = {});

// Where warnings go instead of stderr (tests collect them); nullptr restores stderr.
using WarningSink = void (*)(const std::string& line);
void setWarningSink(WarningSink sink);

}  // namespace trace
}  // namespace eng
