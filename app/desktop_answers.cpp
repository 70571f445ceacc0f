/*
 * Turns each service request into a notice panel, a share offer or a change to the local score
 * board. Rate and more games share one path and differ only in their title, while sharing composes
 * its line once and tries the share sheet before the clipboard. No state is kept here between
 * calls.
 */
#include "app/desktop_answers.h"

#include "app/score_board.h"
#include "engine/system.h"
#include "menus/ServicePanel.h"

#ifndef LAPTAP_GAME_PAGE
#define LAPTAP_GAME_PAGE ""
#endif

namespace {

// How long the share notice stays if the player does not close it.
constexpr float kShareNoticeSeconds = 3;

}  // namespace

const char* DesktopAnswers::gamePage() { return LAPTAP_GAME_PAGE; }

std::string DesktopAnswers::shareLine(const std::string& score) {
    // Only the exact text "1" takes the singular: "1" gives "1 lap", while "0" and "12" give "0
    // laps" and "12 laps".
    std::string line = "I drove " + score + (score == "1" ? " lap" : " laps") + " in Lap Tap!";
    if (*gamePage()) line += std::string(" ") + gamePage();
    return line;
}

void DesktopAnswers::showLeaderboard() { ServicePanel::showBoard(readScoreBoard()); }

void DesktopAnswers::rate() { openPage("RATE LAP TAP"); }

void DesktopAnswers::showMoreGames() { openPage("MORE GAMES"); }

void DesktopAnswers::openPage(const char* title) {
    const std::string page = gamePage();
    // Both panels that follow an attempt to open the page show its address, so the player can
    // still type it in by hand.
    if (page.empty()) {
        ServicePanel::showNotice(title, {"THIS GAME HAS NO WEB PAGE YET.", "THANK YOU FOR PLAYING!"});
    } else if (eng::openUrl(page)) {
        ServicePanel::showNotice(title, {"THE GAME PAGE OPENS", "IN YOUR BROWSER:", page});
    } else {
        ServicePanel::showNotice(title, {"NO BROWSER COULD BE OPENED.", "THE GAME PAGE IS AT", page});
    }
}

void DesktopAnswers::share(const std::string& score) {
    const std::string line = shareLine(score);
    // A phone's browser has a share sheet, which says what it did.
    if (eng::offerToShare(line)) return;
    // The line is on the panel whether or not the copy worked.
    if (eng::copyToClipboard(line)) {
        ServicePanel::showNotice("SHARED!", {"COPIED TO THE CLIPBOARD:", line}, kShareNoticeSeconds);
    } else {
        ServicePanel::showNotice("NOT SHARED", {"THE CLIPBOARD CANNOT BE REACHED.", line}, kShareNoticeSeconds);
    }
}

void DesktopAnswers::recordScore(int track, int score) { recordBoardScore(track, score, boardDate()); }
