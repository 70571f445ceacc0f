// What the player sees of a service where no outside service answers: on the
// desktop the game answers in its own window (a local board of best scores,
// a notice, the game's page in the browser); a browser build fills the same
// interface its own way; a phone build installs none and leaves the answer to
// the Java component.
//
// ThirdPartyInterface makes its request to the Java component first, exactly
// as before (the "service" trace event, the Java method), then asks the
// answers installed here, if any. Main thread only.
#pragma once

#include <memory>
#include <string>

class ServiceAnswers {
public:
    virtual ~ServiceAnswers() = default;
    // The leaderboard button: the best scores.
    virtual void showLeaderboard() = 0;
    // The rate button and the more-games button: the game's page.
    virtual void rate() = 0;
    virtual void showMoreGames() = 0;
    // The share button, with the score as the result panel formats it.
    virtual void share(const std::string& score) = 0;
    // A race ended on circuit `track` (1..5) with `score` laps.
    virtual void recordScore(int track, int score) = 0;

    // The answers in use (none until a host installs them).
    static ServiceAnswers* installed();
    static void install(std::unique_ptr<ServiceAnswers> answers);
};
