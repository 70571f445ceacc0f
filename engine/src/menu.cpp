#include "engine/menu.h"

#include "engine/draw_list.h"

#include <algorithm>

namespace eng {

namespace {
std::vector<Menu*> gMenus;  // running menus, in the order they entered

bool visibleChain(const Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

bool underOverlay(const Node* n) {
    for (; n; n = n->parent())
        if (n->isOverlay()) return true;
    return false;
}

// True when `a` is drawn before `b`: overlays come last; otherwise the tree
// order, where siblings go by local z and then by the order they were added.
bool drawnBefore(Menu* a, Menu* b) {
    bool oa = underOverlay(a), ob = underOverlay(b);
    if (oa != ob) return ob;
    std::vector<Node*> pa, pb;  // root first
    for (Node* n = a; n; n = n->parent()) pa.insert(pa.begin(), n);
    for (Node* n = b; n; n = n->parent()) pb.insert(pb.begin(), n);
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    if (i == 0) return false;  // different trees
    if (i == pa.size() || i == pb.size()) return pa.size() < pb.size();  // an ancestor is drawn first
    Node* parent = pa[i - 1];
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
    b->pressed_ = pressed == normal ? b->normal_ : Sprite::create(pressed);
    b->callback_ = std::move(onPress);
    b->setContentSize(b->normal_->contentSize());
    return b;
}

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
    Mat4 m = glm::translate(world, Vec3(cs.width * 0.5f, cs.height * 0.5f, 0));
    s->setColor(color());
    s->draw(list, m * s->localTransform(), opacity);
}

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
        Size s = states_[index_]->contentSize();
        Vec3 sc = states_[index_]->scale3D();
        setContentSize({s.width * sc.x, s.height * sc.y});
    }
}

void ToggleButton::setSelectedIndex(int i) {
    index_ = i ? 1 : 0;
    showState();
}

void ToggleButton::setPressed(bool on) {
    isPressed_ = on;
    if (states_[index_]) states_[index_]->setPressed(on);
}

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
    gMenus.push_back(this);
}

void Menu::onExit() {
    gMenus.erase(std::remove(gMenus.begin(), gMenus.end(), this), gMenus.end());
    tracking_ = nullptr;
    Node::onExit();
}

const std::vector<Menu*>& Menu::active() {
    // Back to front, so that the menu drawn over another takes its touches
    // (a panel's button over a title button, say).
    std::stable_sort(gMenus.begin(), gMenus.end(), drawnBefore);
    return gMenus;
}

Button* Menu::buttonAt(Vec2 p) const {
    if (!visibleChain(this)) return nullptr;
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* b = dynamic_cast<Button*>(it->get());
        if (b && b->isVisible() && b->isEnabled() && b->hit(p)) return b;
    }
    return nullptr;
}

bool Menu::touchBegan(Vec2 p) {
    tracking_ = buttonAt(p);
    if (tracking_) tracking_->setPressed(true);
    return tracking_ != nullptr;
}

void Menu::touchMoved(Vec2 p) {
    if (tracking_) tracking_->setPressed(tracking_->hit(p));
}

void Menu::touchEnded(Vec2 p) {
    Button* b = tracking_;
    tracking_ = nullptr;
    if (!b) return;
    b->setPressed(false);
    if (b->hit(p) && b->isVisible()) {
        auto keep = b->shared();  // the handler may replace the scene
        b->activate();
    }
}

}  // namespace eng
