#include "process_signals.h"

#include "engine/app.h"

namespace eng {

namespace {

volatile std::sig_atomic_t gRaised = 0;

void onQuitSignal(int sig) {
    if (gRaised) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gRaised = sig;
}

}  // namespace

// A signal raised already (by the Java host) is kept: it still asks to quit.
QuitSignals::QuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a signal must not fail a save being written.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

int QuitSignals::raised() { return gRaised; }

void QuitSignals::raise(int signal) {
    if (!gRaised) gRaised = signal;
}

int runGame(GameMain entry, int argc, char** argv) {
    // A write past a file-size limit (ulimit -f) then fails as on a full disk,
    // and is answered the same way, instead of killing the game mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    QuitSignals quitSignals;
    return entry(argc, argv);
}

}  // namespace eng
