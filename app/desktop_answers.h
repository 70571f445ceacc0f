// The desktop's answers to the service buttons, in the game's own window
// (see services/ServiceAnswers.h): the leaderboard is the local board of best
// scores ("scores.txt"), share offers a line with the score to the platform's
// share sheet where there is one (a phone's browser) or else copies it to the
// clipboard, rate and more games open the game's page (the build setting
// LAPTAP_GAME_PAGE) in the browser; each says what it did on a panel that
// Back, Escape or a tap closes. The browser build answers with the same.
#pragma once

#include "services/ServiceAnswers.h"

class DesktopAnswers : public ServiceAnswers {
public:
    void showLeaderboard() override;
    void rate() override;
    void showMoreGames() override;
    void share(const std::string& score) override;
    void recordScore(int track, int score) override;

    // The game's page, or empty when the build has none.
    static const char* gamePage();
    // The line share copies for a score.
    static std::string shareLine(const std::string& score);

private:
    void openPage(const char* title);
};
