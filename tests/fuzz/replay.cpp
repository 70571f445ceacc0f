// The plain driver of a fuzz harness: with g++ and no libFuzzer, a harness
// still runs as a program. It feeds every seed file as it is, then `--runs N`
// damaged copies (bits flipped, bytes cut or inserted, sizes set to extremes,
// two seeds spliced), the same copies on every run, so ./check exercises each
// loader on the inputs that broke loaders before. With --max-mb it also caps
// the address space, so a loader that trusts a declared size fails loudly
// instead of slowly.
//
//   fuzz_NAME [--runs N] [--max-mb MB] SEED_FILE_OR_FOLDER...
//
// A crash or an abort writes the input at fault to "fuzz-NAME-crash.bin" in
// the current folder and ends with the signal's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The input being run, for the crash handler.
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;
char gCrashFile[512] = "fuzz-crash.bin";

void onFatalSignal(int sig) {
    int fd = ::open(gCrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        while (gInput && done < gInputSize) {
            ssize_t n = ::write(fd, gInput + done, gInputSize - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(fd);
    }
    static const char msg[] = "fuzz: the input at fault is in the crash file\n";
    ssize_t ignored = ::write(2, msg, sizeof msg - 1);
    (void)ignored;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<uint8_t>& input) {
    gInput = input.data();
    gInputSize = input.size();
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    gInput = nullptr;
}

// Values that sizes and counts in file headers like to be fed.
const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                 0xFDE8 /* 65000 */, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

std::vector<uint8_t> mutate(const std::vector<std::vector<uint8_t>>& seeds, std::mt19937& rng) {
    std::vector<uint8_t> b = seeds[rng() % seeds.size()];
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        size_t n = b.size();
        switch (rng() % 7) {
        case 0:  // flip bits
            for (int i = 0; n && i < 1 + int(rng() % 8); ++i) b[rng() % n] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:  // cut short
            if (n) b.resize(rng() % n);
            break;
        case 2: {  // an extreme 16- or 32-bit value, either byte order
            if (n < 4) break;
            uint32_t v = kInteresting[rng() % std::size(kInteresting)];
            size_t at = rng() % (n - 3);
            bool big = rng() % 2;
            int width = rng() % 2 ? 4 : 2;
            for (int k = 0; k < width; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * (big ? width - 1 - k : k)));
            break;
        }
        case 3: {  // insert random bytes
            size_t at = n ? rng() % n : 0;
            std::vector<uint8_t> ins(1 + rng() % 16);
            for (auto& c : ins) c = uint8_t(rng());
            b.insert(b.begin() + long(at), ins.begin(), ins.end());
            break;
        }
        case 4: {  // erase a run
            if (n < 2) break;
            size_t at = rng() % n;
            size_t len = std::min(n - at, size_t(1 + rng() % 64));
            b.erase(b.begin() + long(at), b.begin() + long(at + len));
            break;
        }
        case 5: {  // repeat a run
            if (n < 2) break;
            size_t at = rng() % n;
            size_t len = std::min(n - at, size_t(1 + rng() % 256));
            std::vector<uint8_t> run(b.begin() + long(at), b.begin() + long(at + len));
            b.insert(b.begin() + long(at), run.begin(), run.end());
            break;
        }
        default: {  // splice another seed's tail
            const std::vector<uint8_t>& other = seeds[rng() % seeds.size()];
            if (!n || other.empty()) break;
            b.resize(rng() % n);
            size_t from = rng() % other.size();
            b.insert(b.end(), other.begin() + long(from), other.end());
        }
        }
    }
    return b;
}

int usage() {
    std::fprintf(stderr, "usage: fuzz_NAME [--runs N] [--max-mb MB] SEED_FILE_OR_FOLDER...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 0, maxMb = 0;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--runs" || a == "--max-mb") && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 0) return usage();
            (a == "--runs" ? runs : maxMb) = v;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            paths.emplace_back(a);
        }
    }
    std::string name = fs::path(argv[0]).filename().string();
    std::snprintf(gCrashFile, sizeof gCrashFile, "%s-crash.bin", name.c_str());
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, onFatalSignal);
    if (maxMb > 0) {
        rlimit lim{rlim_t(maxMb) << 20, rlim_t(maxMb) << 20};
        setrlimit(RLIMIT_AS, &lim);
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> files;
    for (const fs::path& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "%s: no seed file or folder %s\n", name.c_str(), p.c_str());
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> seeds;
    for (const fs::path& f : files) seeds.push_back(readBytes(f));
    if (seeds.empty() && runs > 0) {
        std::fprintf(stderr, "%s: no seeds to damage\n", name.c_str());
        return 2;
    }
    for (const auto& s : seeds) run(s);
    run({});
    std::mt19937 rng(20240601);
    for (long i = 0; i < runs; ++i) run(mutate(seeds, rng));
    std::printf("%s: %zu seeds and %ld damaged copies ran\n", name.c_str(), seeds.size(), runs);
    return 0;
}
