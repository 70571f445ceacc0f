#include "captured_stderr.h"

#include "engine/log.h"

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace eng {

CapturedStderr::CapturedStderr() {
    std::fflush(stderr);
#ifdef __EMSCRIPTEN__
    // The browser's console has no descriptor to take over: its lines stay as they are.
    return;
#else
    capture_ = ::memfd_create("laptap-stderr", MFD_CLOEXEC);
#endif
    if (capture_ < 0) return;  // the lines then reach the terminal as they are
    saved_ = ::dup(2);
    if (saved_ < 0 || ::dup2(capture_, 2) < 0) {
        if (saved_ >= 0) ::close(saved_);
        ::close(capture_);
        saved_ = capture_ = -1;
    }
}

CapturedStderr::~CapturedStderr() { release(); }

std::vector<std::string> CapturedStderr::release() {
    std::vector<std::string> lines;
    if (saved_ < 0) return lines;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    std::string text;
    char buf[4096];
    // A library that prints pages of it is cut at 64 KB.
    for (ssize_t n; text.size() < 65536 && (n = ::pread(capture_, buf, sizeof buf, off_t(text.size()))) > 0;)
        text.append(buf, size_t(n));
    ::close(capture_);
    capture_ = -1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void passOn(const char* prefix, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) logWarning("%s: %s", prefix, line.c_str());
}

}  // namespace eng
