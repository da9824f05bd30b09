// Main menus and menu items.
#pragma once

#include "classes.h"

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class TMainMenu;

// One menu entry. Caption "-" makes a separator; '&' marks the accelerator ("E&xit"), "&&" is
// an ampersand. An item with items of its own opens them as a menu; a top-level item without
// items acts directly from the menu bar. The check mark changes only through SetChecked.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item); // appends (an item sits in one parent at a time)
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    TMenuItem* Parent() const { return parent_; }
    // Runs OnClick as choosing the item does.
    void Click();

    TNotifyEvent OnClick;

    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return menu_; }

private:
    friend class TMainMenu;
    void Rebuild(); // this item's own menu
    void Changed(); // tells the container to show this item anew
    void ApplyAction();
    TMainMenu* RootMenu() const;
    AnsiString caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMainMenu* root_ = nullptr; // set for the root item of a main menu
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
};

// A form's menu bar; its top-level entries are the items of Items().
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    TMenuItem* Items() { return &root_; }

    // The form that shows this menu attaches its menu bar.
    void Attach(QMenuBar* bar);
    void Rebuild();

private:
    TMenuItem root_;
    QMenuBar* bar_ = nullptr;
};
