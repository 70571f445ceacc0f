// Buttons and the button groups ("menus") that hold them.
//
// A menu takes the touches that begin on one of its visible buttons (front-most
// menu first) and keeps them from the layers; a button fires when the touch
// that pressed it ends inside it. Buttons are hit-tested in window points, so
// menus belong in parts of a screen drawn by the default camera (the garage,
// the panels), not under a race camera.
#pragma once

#include "engine/nodes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Button : public Node {
public:
    using Callback = std::function<void()>;
    // Images for the normal and the pressed look (the same file for both is usual).
    static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed, Callback onPress);
    Button();
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // Window point inside the button's content?
    bool hit(Vec2 windowPoint) const;
    virtual void setPressed(bool on);
    virtual void activate();
    void draw(DrawList& list, const Mat4& world, float opacity) override;

protected:
    std::shared_ptr<Sprite> normal_, pressed_;
    Callback callback_;
    bool enabled_ = true;
    bool isPressed_ = false;
};

// A two-state switch made of two buttons; pressing it shows the other state,
// then calls back. selectedIndex() is the state shown.
class ToggleButton : public Button {
public:
    static std::shared_ptr<ToggleButton> create(std::shared_ptr<Button> state0, std::shared_ptr<Button> state1,
                                                Callback onToggle);
    void setSelectedIndex(int i);
    int selectedIndex() const { return index_; }
    void setPressed(bool on) override;
    void activate() override;
    void draw(DrawList&, const Mat4&, float) override {}

private:
    void showState();
    std::shared_ptr<Button> states_[2];
    int index_ = 0;
};

class Menu : public Node {
public:
    static std::shared_ptr<Menu> create(std::vector<std::shared_ptr<Button>> buttons = {});
    void addButton(std::shared_ptr<Button> b) { addChild(std::move(b)); }
    void onEnter() override;
    void onExit() override;
    // Touch routing from the director: true when the menu takes the touch.
    bool touchBegan(Vec2 windowPoint);
    void touchMoved(Vec2 windowPoint);
    void touchEnded(Vec2 windowPoint);
    // The running menus, back to front in draw order.
    static const std::vector<Menu*>& active();

private:
    Button* buttonAt(Vec2 windowPoint) const;
    Button* tracking_ = nullptr;
};

}  // namespace eng
