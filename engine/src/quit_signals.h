// SIGINT and SIGTERM end a run the way a quit does. The handler only raises a
// flag; the main loop sees it at its next turn and leaves through its usual
// end, so whatever a quit saves is saved. A second signal while that quit is
// still under way ends the process at once, as if nothing had caught the first.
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

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace eng
