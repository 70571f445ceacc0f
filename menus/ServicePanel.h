// The game's own answer to a service button on the desktop: a card over the
// running screen, in the game's look, showing the board of best scores or a
// short notice. While it shows it takes every touch and key: a tap anywhere,
// its back button, Back or Escape closes it, and the screen beneath carries
// on as it was. A notice may also close itself after a few seconds.
//
// One panel at a time: showing another replaces it. The panel is a layer of
// the running scene, so it goes with that scene. Main thread only.
#pragma once

#include "app/score_board.h"

#include "engine/node.h"
#include "engine/nodes.h"

#include <memory>
#include <string>
#include <vector>

class ServicePanel : public eng::Layer {
public:
    static void showBoard(const ScoreBoard& board);
    // A title and up to three lines; `closeAfter` seconds later it closes by
    // itself (0: it waits for the player).
    static void showNotice(const std::string& title, const std::vector<std::string>& lines, float closeAfter = 0);
    // The panel on the running scene, if one shows.
    static ServicePanel* shown();

    bool init() override;
    void closeCall();
    void onTouchesEnded(const std::vector<eng::Touch>& touches) override;
    void onKeyReleased(eng::Key key) override;

    const char* className() const override { return "ServicePanel"; }
    void writeState(eng::JsonWriter& out) const override;

private:
    static ServicePanel* open(const std::string& title);
    eng::Label* addText(const std::string& text, eng::Vec2 at, float size, eng::Color3B colour);

    std::string title_;
    std::vector<std::string> lines_;  // every text on the card below the title, in order
};
