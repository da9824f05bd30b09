// Radio groups: one radio button per item, laid out in columns, the chosen index kept here so
// that no item at all can be chosen.
#include "extctrls.h"
#include "qtbridge.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace {

// Adds Contents, the area the style reserves inside the frame, for the button layout below.
class RadioGroupBox : public QGroupBox {
public:
    // The area inside the frame and below the caption, as the style draws them.
    QRect Contents() const {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                       this);
    }
};

} // namespace

// Any insert, delete, change or reset of the items rebuilds every button, so button indices always
// equal item indices.
class TRadioGroupStrings : public TStrings {
public:
    explicit TRadioGroupStrings(TRadioGroup* owner) : owner_(owner) {}

protected:
    void Inserted(int) override { owner_->RebuildButtons(); }
    void Deleted(int) override { owner_->RebuildButtons(); }
    void Changed(int) override { owner_->RebuildButtons(); }
    void Reset() override { owner_->RebuildButtons(); }

private:
    TRadioGroup* owner_;
};

// The widget is a RadioGroupBox, which the static_casts in SetCaption and LayoutButtons rely on.
// The default size is 185 by 105.
TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TWinControl(AOwner, new RadioGroupBox), items_(std::make_unique<TRadioGroupStrings>(this)) {
    SetParentColor(true);
    SetBounds(Left(), Top(), 185, 105);
    ApplyFont();
    ApplyColor();
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    static_cast<QGroupBox*>(Widget())->setTitle(vcl::ToQString(caption));
}

TStrings* TRadioGroup::Items() {
    return items_.get();
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = columns < 1 ? 1 : columns;
    LayoutButtons();
}

// Deletes all buttons and creates one per item, then re-applies itemIndex_. An index now past the
// end becomes -1, without firing OnClick.
void TRadioGroup::RebuildButtons() {
    for (QWidget* b : buttons_)
        delete b;
    buttons_.clear();
    for (int i = 0; i < items_->Count(); ++i) {
        auto* b = new QRadioButton(vcl::ToQString(items_->Strings(i)), Widget());
        // With auto-exclusion off, Qt neither unchecks the other buttons nor forces one to stay
        // checked. The group enforces one choice itself, which is why no item at all can be
        // chosen.
        b->setAutoExclusive(false);
        b->setFont(Widget()->font());
        // Capturing i works because any change to the items rebuilds all buttons with fresh
        // indices.
        QObject::connect(b, &QRadioButton::clicked, Connections(), [this, i] { ButtonToggled(i); });
        b->show();
        buttons_.push_back(b);
    }
    if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
    // syncing_ is set around the programmatic checks; ButtonToggled ignores calls while it is set.
    syncing_ = true;
    for (size_t i = 0; i < buttons_.size(); ++i)
        static_cast<QRadioButton*>(buttons_[i])->setChecked(static_cast<int>(i) == itemIndex_);
    syncing_ = false;
    LayoutButtons();
}

// Fills column by column. For example, 5 items in 2 columns make 3 rows, with items 0 to 2 in
// column 0 and items 3 and 4 in column 1. At width 185 each column is (185 - 16) / 2 = 84 wide, so
// column 1 starts at x = 92.
void TRadioGroup::LayoutButtons() {
    if (buttons_.empty()) return;
    // As the class library spreads them: evenly over the space inside the frame, under the
    // caption.
    const QRect inside = static_cast<RadioGroupBox*>(Widget())->Contents();
    // The top is kept at least half a line below the widget's top, clear of the caption.
    const int top = std::max(inside.top(), QFontMetrics(Widget()->font()).height() / 2);
    const int bottom = std::min(inside.bottom() + 1, Height() - 2);
    const int n = static_cast<int>(buttons_.size());
    const int rows = (n + columns_ - 1) / columns_;
    const int rowHeight = std::max(1, (bottom - top) / rows);
    const int colWidth = std::max(1, (Width() - 16) / columns_);
    for (int i = 0; i < n; ++i) {
        const int col = i / rows, row = i % rows;
        // Each button is at most its natural height plus 4 and at most the row height, and it is
        // centred vertically in its row.
        const int h =
            std::min(rowHeight, buttons_[static_cast<size_t>(i)]->sizeHint().height() + 4);
        buttons_[static_cast<size_t>(i)]->setGeometry(
            8 + col * colWidth, top + row * rowHeight + (rowHeight - h) / 2, colWidth, h);
    }
}

void TRadioGroup::ButtonToggled(int index) {
    if (syncing_) return;
    // Without auto-exclusion, a click on the checked button unchecks it, so the check is restored
    // here.
    if (index == itemIndex_) {
        // A click on the chosen item keeps it chosen.
        syncing_ = true;
        static_cast<QRadioButton*>(buttons_[static_cast<size_t>(index)])->setChecked(true);
        syncing_ = false;
        return;
    }
    SetItemIndex(index);
}

void TRadioGroup::SetItemIndex(int index) {
    // An out-of-range index means no choice. An unchanged index returns without firing OnClick,
    // and clearing the choice to -1 fires nothing either.
    if (index < -1 || index >= items_->Count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    syncing_ = true;
    for (size_t i = 0; i < buttons_.size(); ++i)
        static_cast<QRadioButton*>(buttons_[i])->setChecked(static_cast<int>(i) == index);
    syncing_ = false;
    if (index >= 0) vcl::FireEvent(OnClick, this);
}

// Button positions depend on the size and the font, so both resizing and font changes re-run the
// layout.
void TRadioGroup::Resized() {
    TWinControl::Resized();
    LayoutButtons();
}

void TRadioGroup::ApplyFont() {
    TWinControl::ApplyFont();
    for (QWidget* b : buttons_)
        b->setFont(Widget()->font());
    LayoutButtons();
}
