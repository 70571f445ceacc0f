#include "quit_signals.h"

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

QuitSignals::QuitSignals() {
    gRaised = 0;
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

}  // namespace eng
