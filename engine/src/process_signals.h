// The game's process and its signals (see eng::runGame in engine/app.h).
//
// SIGINT and SIGTERM end a run the way a quit does. The handler only raises a
// flag; the main loop sees it at its next turn and leaves through its usual
// end, so whatever a quit saves is saved. A signal that came before the loop
// first turned (while the game read its options, or the Java host loaded it)
// ends the run at that first turn. A second signal while that quit is still
// under way ends the process at once, as if nothing had caught the first.
//
// SDL's handlers and the Java host's VM's are set aside while a QuitSignals
// lives, and given back when it goes.
#pragma once

#include <csignal>

namespace eng {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that asked to quit, or 0.
    static int raised();
    // A quit asked for by `signal` from outside a handler: the Java host's own
    // handler, which caught it before the game took the signals.
    static void raise(int signal);

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace eng
