/*
 * Routes touches, and focus from keyboard or pad, to the buttons of the menus now running. Menus
 * add themselves to one shared list on entering and leave it on exiting; the list is put in
 * drawing order each time it is asked for. A touch picks a button when it begins, follows it while
 * it moves and activates it if it ends inside. Focus walks the same list, holds its button weakly
 * and remembers the last place it had, so that another button can be picked when the held one is
 * gone or covered.
 */
#include "engine/menu.h"

#include "engine/director.h"
#include "engine/draw_list.h"

#include <algorithm>

namespace eng {

namespace {
// Running menus, in the order they entered (never destroyed: see Director::get).
std::vector<Menu*>& runningMenus() {
    static std::vector<Menu*>& menus = *new std::vector<Menu*>;
    return menus;
}

// A visible node under a hidden parent is not on screen, so the whole chain up to the root must be
// visible.
bool visibleChain(const Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

// The node itself counts too, not only its ancestors.
bool underOverlay(const Node* n) {
    for (; n; n = n->parent())
        if (n->isOverlay()) return true;
    return false;
}

// True when `a` is drawn before `b`: overlays come last; otherwise the tree
// order, where siblings go by local z and then by the order they were added.
bool drawnBefore(Menu* a, Menu* b) {
    bool oa = underOverlay(a), ob = underOverlay(b);
    // When just one of them is in an overlay, the other is drawn first, whatever the tree says.
    if (oa != ob) return ob;
    std::vector<Node*> pa, pb;  // root first
    for (Node* n = a; n; n = n->parent()) pa.insert(pa.begin(), n);
    for (Node* n = b; n; n = n->parent()) pb.insert(pb.begin(), n);
    // Skips the shared ancestors; the first difference names the two siblings that decide. With
    // paths root, A, menu1 and root, B, menu2, i stops at 1 and the order of A and B under root
    // settles it.
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    if (i == 0) return false;  // different trees
    // A menu compared with itself ends here with equal sizes and gives false, as the sort
    // requires.
    if (i == pa.size() || i == pb.size()) return pa.size() < pb.size();  // an ancestor is drawn first
    Node* parent = pa[i - 1];
    // The scan below trusts the order of the children, so a pending sort has to happen first.
    parent->sortChildrenIfNeeded();
    for (const auto& kid : parent->children()) {
        if (kid.get() == pa[i]) return true;
        if (kid.get() == pb[i]) return false;
    }
    return false;
}
}  // namespace

Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed, Callback onPress) {
    auto b = std::make_shared<Button>();
    b->normal_ = Sprite::create(normal);
    // When both names are equal the two states share one sprite, and pressing changes nothing on
    // screen.
    b->pressed_ = pressed == normal ? b->normal_ : Sprite::create(pressed);
    b->callback_ = std::move(onPress);
    // The touch area follows the normal image; a pressed image of another size does not alter it.
    b->setContentSize(b->normal_->contentSize());
    return b;
}

// Works in the button's own space, so position, scale and turn are already accounted for. The
// edges count as inside: a 100 by 40 button is hit at local (100, 40) but not at (101, 40).
bool Button::hit(Vec2 p) const {
    Vec2 local = convertToNodeSpace(p);
    Size s = contentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
}

void Button::setPressed(bool on) { isPressed_ = on; }

void Button::activate() {
    if (callback_) callback_();
}

void Button::draw(DrawList& list, const Mat4& world, float opacity) {
    Sprite* s = (isPressed_ && pressed_) ? pressed_.get() : normal_.get();
    if (!s) return;
    // The image fills the button's content box.
    Size cs = s->contentSize();
    // The sprite is anchored at its middle, so it is moved by half its size to sit in the box that
    // starts at the button's origin.
    Mat4 m = glm::translate(world, Vec3(cs.width * 0.5f, cs.height * 0.5f, 0));
    // The sprite was not added as a child, so the button hands over its colour, transform and
    // opacity by hand at each draw.
    s->setColor(color());
    s->draw(list, m * s->localTransform(), opacity);
}

// Both states must be non-null, as the loop uses them directly. They are placed at the origin with
// a corner anchor, so that the shown one covers the toggle's own box.
std::shared_ptr<ToggleButton> ToggleButton::create(std::shared_ptr<Button> s0, std::shared_ptr<Button> s1,
                                                   Callback onToggle) {
    auto t = std::make_shared<ToggleButton>();
    t->states_[0] = std::move(s0);
    t->states_[1] = std::move(s1);
    t->callback_ = std::move(onToggle);
    for (auto& s : t->states_) {
        s->setPosition(0, 0);
        s->setAnchorPoint({0, 0});
        t->addChild(s);
    }
    t->showState();
    return t;
}

void ToggleButton::showState() {
    for (int i = 0; i < 2; ++i)
        if (states_[i]) states_[i]->setVisible(i == index_);
    if (states_[index_]) {
        // The toggle takes the scaled size of the state it shows, so that hit matches the picture:
        // a 200 by 100 state at scale 0.5 gives a box of 100 by 50.
        Size s = states_[index_]->contentSize();
        Vec3 sc = states_[index_]->scale3D();
        setContentSize({s.width * sc.x, s.height * sc.y});
    }
}

void ToggleButton::setSelectedIndex(int i) {
    // Any value but 0 selects the second state. The callback is not called here, only in activate.
    index_ = i ? 1 : 0;
    showState();
}

void ToggleButton::setPressed(bool on) {
    isPressed_ = on;
    if (states_[index_]) states_[index_]->setPressed(on);
}

// The release comes before the switch because setPressed reaches only the state now shown; the
// other way round the old state would stay pressed. The callback runs last and so sees the new
// index.
void ToggleButton::activate() {
    setPressed(false);
    setSelectedIndex(1 - index_);
    if (callback_) callback_();
}

std::shared_ptr<Menu> Menu::create(std::vector<std::shared_ptr<Button>> buttons) {
    auto m = std::make_shared<Menu>();
    for (auto& b : buttons) m->addChild(b);
    return m;
}

void Menu::onEnter() {
    Node::onEnter();
    runningMenus().push_back(this);
}

void Menu::onExit() {
    std::vector<Menu*>& menus = runningMenus();
    // The list holds raw pointers, so a menu must be out of it before it dies.
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
    // A touch still in progress is dropped, and a later touchEnded then does nothing.
    tracking_ = nullptr;
    Node::onExit();
}

// The result is the shared list itself, not a copy: a menu that enters or exits while a caller
// walks it changes it underfoot.
const std::vector<Menu*>& Menu::active() {
    // Back to front, so that the menu drawn over another takes its touches
    // (a panel's button over a title button, say).
    std::vector<Menu*>& menus = runningMenus();
    std::stable_sort(menus.begin(), menus.end(), drawnBefore);
    return menus;
}

Button* Menu::buttonAt(Vec2 p) const {
    if (!visibleChain(this)) return nullptr;
    const auto& kids = children();
    // Goes from the last child to the first, so where buttons overlap the later one gets the
    // touch. Children that are not buttons are passed over.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* b = dynamic_cast<Button*>(it->get());
        if (b && b->isVisible() && b->isEnabled() && b->hit(p)) return b;
    }
    return nullptr;
}

// The result tells the caller whether a button took the touch.
bool Menu::touchBegan(Vec2 p) {
    tracking_ = buttonAt(p);
    if (tracking_) tracking_->setPressed(true);
    return tracking_ != nullptr;
}

// Sliding off the button shows it released and sliding back shows it pressed again; the touch
// never passes to a neighbour.
void Menu::touchMoved(Vec2 p) {
    if (tracking_) tracking_->setPressed(tracking_->hit(p));
}

void Menu::touchEnded(Vec2 p) {
    Button* b = tracking_;
    // Cleared before the handler runs, so that nothing done there finds this touch still being
    // tracked.
    tracking_ = nullptr;
    if (!b) return;
    b->setPressed(false);
    if (b->hit(p) && b->isVisible()) {
        auto keep = b->shared();  // the handler may replace the scene
        b->activate();
    }
}

}  // namespace eng

// --- keyboard and pad focus ---

namespace eng {

namespace {

// Held weakly, so that focus does not keep a button alive after its scene is gone.
std::weak_ptr<Node>& focusedNode() {  // never destroyed: see Director::get
    static std::weak_ptr<Node>& node = *new std::weak_ptr<Node>;
    return node;
}
// The centre of the last focused button, in world coordinates; it outlives the button and guides
// the next pick.
Vec2 gLastFocus{0, 0};
// Tells a real last place from the initial (0, 0).
bool gHadFocus = false;

bool insideView(Vec2 p) {
    Size v = Director::get().winSize();
    return p.x >= 0 && p.y >= 0 && p.x <= v.width && p.y <= v.height;
}

// The button a touch at `p` would press: the front-most menu's.
Button* frontButtonAt(Vec2 p) {
    const auto& menus = Menu::active();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it)
        if (Button* b = (*it)->buttonAt(p)) return b;
    return nullptr;
}

// The centre alone decides: a button scrolled half out of view still counts while its middle is
// inside. Hidden ancestors are the caller's check.
bool showsInView(Button& b) { return b.isVisible() && b.isEnabled() && insideView(MenuFocus::centre(b)); }

// A modal menu that shows a button covers every menu drawn before it: the
// focus walks only the front-most such menu and the ones after it.
template <class F>
void forEachButton(F&& f) {
    const std::vector<Menu*>& menus = Menu::active();
    size_t first = 0;
    // Runs from the front-most menu backwards and ends once a modal one with a showing button is
    // found. With four menus and such a one at index 2, only menus 2 and 3 are walked.
    for (size_t i = menus.size(); i-- > 0 && first == 0;) {
        Menu* m = menus[i];
        if (!m->isModal() || !visibleChain(m)) continue;
        for (const auto& kid : m->children())
            if (auto* b = dynamic_cast<Button*>(kid.get()); b && showsInView(*b)) first = i;
    }
    for (size_t i = first; i < menus.size(); ++i) {
        if (!visibleChain(menus[i])) continue;
        for (const auto& kid : menus[i]->children())
            if (auto* b = dynamic_cast<Button*>(kid.get())) f(*b);
    }
}

bool canTakeFocus(Button& b) {
    // Page arrows are never focused; pageButton finds them instead.
    if (b.focusRole() == Button::FocusRole::PagePrevious || b.focusRole() == Button::FocusRole::PageNext) return false;
    // The button must also be the one a touch at its centre would press, which rules out buttons
    // covered by another.
    return showsInView(b) && frontButtonAt(MenuFocus::centre(b)) == &b;
}

std::vector<Button*> focusable() {
    std::vector<Button*> out;
    forEachButton([&](Button& b) {
        if (canTakeFocus(b)) out.push_back(&b);
    });
    return out;
}

Button* nearestTo(const std::vector<Button*>& buttons, Vec2 p) {
    Button* best = nullptr;
    float bestD = 0;
    for (Button* b : buttons) {
        float d = glm::length(MenuFocus::centre(*b) - p);
        if (!best || d < bestD) {
            best = b;
            bestD = d;
        }
    }
    return best;
}

}  // namespace

void MenuFocus::focus(Button* b) {
    // Null lets go of the button but leaves the last place as it was, so the next pick can still
    // be made near it.
    focusedNode() = b ? b->shared() : std::shared_ptr<Node>();
    if (b) {
        gLastFocus = centre(*b);
        gHadFocus = true;
    }
}

// While false, draw shows no frame and a move only brings it up.
bool MenuFocus::shown_ = false;

Vec2 MenuFocus::centre(const Button& b) {
    Size s = b.contentSize();
    Vec4 c = b.worldTransform() * Vec4(s.width / 2, s.height / 2, 0, 1);
    return {c.x, c.y};
}

bool MenuFocus::anyInView() {
    bool any = false;
    forEachButton([&](Button& b) { any = any || canTakeFocus(b); });
    return any;
}

// Keeps the held button while it can still take focus. Otherwise it picks, in this order, the
// first preferred button, the one nearest the last place, or the first in the list, and focuses
// that. So even asking can change the focus.
Button* MenuFocus::focused() {
    std::vector<Button*> buttons = focusable();
    if (auto held = focusedNode().lock()) {
        for (Button* b : buttons)
            if (b == held.get()) {
                // The button may have moved since it was focused, so its place is noted again.
                gLastFocus = centre(*b);
                return b;
            }
    }
    Button* pick = nullptr;
    for (Button* b : buttons)
        if (b->focusRole() == Button::FocusRole::Preferred) pick = pick ? pick : b;
    if (!pick && gHadFocus) pick = nearestTo(buttons, gLastFocus);
    if (!pick && !buttons.empty()) pick = buttons.front();
    focus(pick);
    return pick;
}

void MenuFocus::move(Vec2 dir) {
    Button* from = focused();
    // The first press only reveals where the focus is; moving starts with the next one.
    if (!shown_ || !from) {
        shown_ = from != nullptr;
        return;
    }
    Vec2 f = centre(*from);
    Button* best = nullptr;
    float bestScore = 0;
    for (Button* b : focusable()) {
        Vec2 d = centre(*b) - f;
        float along = glm::dot(d, dir);
        if (b == from || along <= 1) continue;
        float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Straying sideways costs double. Going right, a button at offset (100, 0) scores 100 and
        // one at (60, 30) scores 60 + 60 = 120, so the straight one wins although it is farther
        // along.
        float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    if (best) focus(best);
}

// Returns true when a page arrow is in view at all, even a hidden or disabled one, while arrow is
// set only to a usable one on the asked side. True with a null arrow thus means there are pages
// but no way on that side.
bool MenuFocus::pageButton(int side, Button*& arrow) {
    bool any = false;
    arrow = nullptr;
    forEachButton([&](Button& b) {
        bool prev = b.focusRole() == Button::FocusRole::PagePrevious;
        bool next = b.focusRole() == Button::FocusRole::PageNext;
        if ((!prev && !next) || !insideView(centre(b))) return;
        any = true;
        if ((side < 0) == prev && b.isVisible() && b.isEnabled()) arrow = &b;
    });
    return any;
}

void MenuFocus::draw(DrawList& list) {
    if (!shown_) return;
    Button* b = focused();
    if (!b) return;
    // The frame hugs the button's box as drawn, whatever its scale or turn.
    Size s = b->contentSize();
    Mat4 w = b->worldTransform();
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    // All four corners are needed, as a turned button can have its extremes at any of them.
    for (Vec2 corner : {Vec2{0, 0}, Vec2{s.width, 0}, Vec2{0, s.height}, Vec2{s.width, s.height}}) {
        Vec4 p = w * Vec4(corner.x, corner.y, 0, 1);
        lo = glm::min(lo, Vec2{p.x, p.y});
        hi = glm::max(hi, Vec2{p.x, p.y});
    }
    const float pad = 6, t = 4;
    // A box from (200, 100) to (300, 140) grows to (194, 94) and (306, 146).
    lo -= Vec2{pad, pad};
    hi += Vec2{pad, pad};
    // Inside the view, so a button at its edge keeps all four sides.
    const Size view = Director::get().winSize();
    lo = glm::max(lo, Vec2{0, 0});
    hi = glm::min(hi, Vec2{view.width, view.height});
    // White reads on every backdrop and on the orange and violet buttons.
    const Vec4 colour{1, 1, 1, 0.95f};
    // Saved here and put back at the end, so that later drawing keeps its own sheet and camera.
    int sheet = list.sheet(), camera = list.camera();
    static const char frameSource = 0;  // the frame's identity from one frame to the next
    list.setSource(&frameSource);
    list.setSheet(1 << 20);  // over every overlay
    list.setCamera(0);
    auto bar = [&](float x, float y, float bw, float bh) {
        list.addQuad(0, Blend::Alpha, glm::translate(Mat4(1.0f), Vec3(x, y, 0)), bw, bh, 0, 0, 1, 1, colour);
    };
    bar(lo.x, lo.y, hi.x - lo.x, t);
    bar(lo.x, hi.y - t, hi.x - lo.x, t);
    bar(lo.x, lo.y, t, hi.y - lo.y);
    bar(hi.x - t, lo.y, t, hi.y - lo.y);
    list.setSheet(sheet);
    list.setCamera(camera);
}

}  // namespace eng
