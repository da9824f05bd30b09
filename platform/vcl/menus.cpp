// Menus on QMenuBar/QMenu. Each item owns one action; an item with items of its own owns a
// menu. Any change of structure rebuilds the whole bar, which holds a handful of entries.
#include "menus.h"
#include "controls.h"
#include "qtbridge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <type_traits>

// TMainMenu fills an attached QMenuBar from its root item's children, and its destructor only
// detaches the items. Adding, inserting or removing an item, or turning a caption into or out of
// "-", calls Changed, which climbs the parents to the root. Under a main menu the bar is rebuilt
// from the top; a detached item rebuilds itself and each parent above it. Setters push caption,
// check, enabled and visible state into the action, and into the item's menu when it has one.
// Choosing an action restores its check state, then runs OnClick.
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction) {
    QObject::connect(action_, &QAction::triggered, [this] {
        // The check mark is the program's to set; undo Qt's own toggle.
        action_->setChecked(checked_);
        Click();
    });
}

TMenuItem::~TMenuItem() {
    // Children are detached, not deleted, so they outlive this item without pointing back at it.
    for (TMenuItem* child : items_)
        child->parent_ = nullptr;
    items_.clear();
    // Leaving the parent rebuilds the menus above this item, which drops its action and menu from
    // them before they are deleted.
    if (parent_) parent_->Remove(this);
    delete menu_;
    delete action_;
}

void TMenuItem::SetCaption(const AnsiString& caption) {
    const bool wasSeparator = caption_ == "-";
    caption_ = caption;
    ApplyAction();
    // Only a switch to or from a separator changes the structure; any other caption updates the
    // action in place.
    if (wasSeparator != (caption_ == "-")) Changed();
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    ApplyAction();
}

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    ApplyAction();
}

void TMenuItem::SetVisible(bool visible) {
    visible_ = visible;
    ApplyAction();
}

void TMenuItem::ApplyAction() {
    const QString text = vcl::ToQString(caption_);
    action_->setText(text);
    // An item is checkable only while it is checked, so unchecked items carry no check state.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    if (menu_) {
        menu_->setTitle(text);
        menu_->setEnabled(enabled_);
        menu_->menuAction()->setVisible(visible_);
    }
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    // The item moves out of its old parent first, so it always sits in one parent only.
    if (item->parent_) item->parent_->Remove(item);
    // Indexes out of range are clamped: in a list of two, -3 inserts first and 99 appends.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
    Changed();
}

void TMenuItem::Click() {
    vcl::FireEvent(OnClick, this);
}

TMainMenu* TMenuItem::RootMenu() const {
    const TMenuItem* i = this;
    while (i->parent_)
        i = i->parent_;
    return i->root_;
}

void TMenuItem::Changed() {
    if (TMainMenu* root = RootMenu())
        root->Rebuild();
    else
        for (TMenuItem* i = this; i; i = i->parent_)
            i->Rebuild();
}

namespace {

// Fills a menu or the bar with the entries of items.
template <class Container> void Fill(Container* c, const std::vector<TMenuItem*>& items) {
    c->clear();
    for (TMenuItem* item : items) {
        if (item->Caption() == "-") {
            if constexpr (std::is_same_v<Container, QMenu>) c->addSeparator();
            continue;
        }
        if (item->Count() > 0 && item->SubMenu())
            c->addMenu(item->SubMenu());
        else
            c->addAction(item->Action());
    }
}

} // namespace

void TMenuItem::Rebuild() {
    // A childless item drops its menu, so Fill shows its action instead.
    if (items_.empty()) {
        delete menu_;
        menu_ = nullptr;
        return;
    }
    if (!menu_) menu_ = new QMenu;
    for (TMenuItem* child : items_)
        child->Rebuild();
    Fill(menu_, items_);
    ApplyAction();
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), root_(nullptr) {
    root_.root_ = this;
}

TMainMenu::~TMainMenu() {
    for (TMenuItem* child : root_.items_)
        child->parent_ = nullptr;
    root_.items_.clear();
    if (bar_) bar_->clear();
}

void TMainMenu::Attach(QMenuBar* bar) {
    if (bar_ && bar_ != bar) bar_->clear();
    bar_ = bar;
    Rebuild();
}

void TMainMenu::Rebuild() {
    for (TMenuItem* child : root_.items_)
        child->Rebuild();
    if (bar_) Fill(bar_, root_.items_);
}
