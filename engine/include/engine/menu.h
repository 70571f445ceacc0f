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
    // How keys and pads treat the button: the one the focus lands on first on a
    // screen, or a carousel's arrow (pressed by Left/Right, never focused).
    enum class FocusRole { Normal, Preferred, PagePrevious, PageNext };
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
    void setFocusRole(FocusRole role) { focusRole_ = role; }
    FocusRole focusRole() const { return focusRole_; }
    void draw(DrawList& list, const Mat4& world, float opacity) override;

protected:
    std::shared_ptr<Sprite> normal_, pressed_;
    Callback callback_;
    bool enabled_ = true;
    bool isPressed_ = false;
    FocusRole focusRole_ = FocusRole::Normal;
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
    // The visible, enabled button of this menu at a point (front-most first).
    Button* buttonAt(Vec2 windowPoint) const;
    // A panel's menu: while it shows a button in the view, the keyboard and
    // pad focus takes none of the menus drawn before it (the panel covers
    // them). Touches are not affected.
    void setModal(bool on) { modal_ = on; }
    bool isModal() const { return modal_; }

private:
    Button* tracking_ = nullptr;
    bool modal_ = false;
};

// The keyboard and pad focus over the buttons of the running menus. A button
// can take it when it is visible and enabled, its centre lies inside the view,
// no other button covers that centre and no modal menu's panel covers its
// menu. Main thread only.
class MenuFocus {
public:
    // Is there any button the focus could take?
    static bool anyInView();
    // The focused button, choosing one if the focus has none that can still
    // take it: a preferred button, else the one nearest to where the focus last
    // was. Null when no button can.
    static Button* focused();
    // Shows the focus, or moves it to the nearest button in `direction`
    // (x right, y up) when it is shown already.
    static void move(Vec2 direction);
    // Left/Right over a carousel: the arrow of that side (-1, +1), which may be
    // hidden. False when no carousel arrow is in view.
    static bool pageButton(int side, Button*& arrow);
    // Puts the focus on `button`, as a screen does when a panel opens or
    // closes; it stays shown or unseen as it was.
    static void focus(Button* button);
    // The centre of a button's content in view points.
    static Vec2 centre(const Button& button);
    // A pointer is in use: the focus stays where it is, unseen.
    static void hide() { shown_ = false; }
    static bool isShown() { return shown_; }
    // Draws the focus frame over everything (the director calls it).
    static void draw(DrawList& list);

private:
    static bool shown_;
};

}  // namespace eng
