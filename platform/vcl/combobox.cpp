// Combo boxes: the list kept in the Qt box; the chosen entry tracked here, so that typing in the
// edit field leaves no entry chosen.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QComboBox>
#include <QLineEdit>

// Keeps a combo box's list, its chosen entry and its edit field in step with the Qt box. The
// list's hooks copy each insert, delete, text change and whole-list reset into the QComboBox,
// while TComboBox keeps itemIndex_ itself, so text typed in the edit field leaves no entry chosen.
// syncing_ is set around every change the layer makes, so the activated and textEdited handlers
// react only to the user. A pick from the list sets itemIndex_ and fires OnChange, then OnClick.
class TComboBoxStrings : public TStrings {
public:
    explicit TComboBoxStrings(TComboBox* owner) : owner_(owner) {}

protected:
    QComboBox* Box() const { return static_cast<QComboBox*>(owner_->Widget()); }
    void Inserted(int index) override {
        // The edit text is saved before the insert so that, when no entry is chosen, setting the
        // index back does not lose what was typed.
        owner_->syncing_ = true;
        const AnsiString keep = owner_->Text();
        Box()->insertItem(index, vcl::ToQString(items_[static_cast<size_t>(index)].text));
        // The chosen entry moves with the insert: chosen 2, insert at 1, chosen becomes 3.
        if (owner_->itemIndex_ >= index) ++owner_->itemIndex_;
        Box()->setCurrentIndex(owner_->itemIndex_);
        if (owner_->itemIndex_ < 0 && Box()->isEditable()) Box()->setEditText(vcl::ToQString(keep));
        owner_->syncing_ = false;
    }
    void Deleted(int index) override {
        owner_->syncing_ = true;
        Box()->removeItem(index);
        // Deleting the chosen entry leaves none chosen; a later one moves down (chosen 4, delete
        // 1, chosen becomes 3).
        if (owner_->itemIndex_ == index)
            owner_->itemIndex_ = -1;
        else if (owner_->itemIndex_ > index)
            --owner_->itemIndex_;
        Box()->setCurrentIndex(owner_->itemIndex_);
        owner_->syncing_ = false;
    }
    void Changed(int index) override {
        // Only the item's text is replaced; the chosen index stays as it is.
        Box()->setItemText(index, vcl::ToQString(items_[static_cast<size_t>(index)].text));
    }
    // Refill also leaves no entry chosen.
    void Reset() override { owner_->Refill(); }

private:
    friend class TComboBox;
    TComboBox* owner_;
};

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox), items_(std::make_unique<TComboBoxStrings>(this)) {
    auto* box = static_cast<QComboBox*>(Widget());
    box->setInsertPolicy(QComboBox::NoInsert);
    SetStyle(csDropDown);
    // A user's pick from the list; picks made by the layer are ignored while syncing_ is set.
    QObject::connect(box, &QComboBox::activated, Connections(), [this](int index) {
        if (syncing_) return;
        itemIndex_ = index;
        vcl::FireEvent(OnChange, this);
        vcl::FireEvent(OnClick, this);
    });
    SetColor(clWindow);
    SetBounds(Left(), Top(), 145, 21);
    ApplyFont();
}

TComboBox::~TComboBox() = default;

TStrings* TComboBox::Items() {
    return items_.get();
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    auto* box = static_cast<QComboBox*>(Widget());
    // Only csDropDownList has no edit field.
    box->setEditable(style != csDropDownList);
    if (QLineEdit* edit = box->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, Connections(), [this] {
            if (syncing_) return;
            // Typing keeps itemIndex_ at -1 even when the text matches an entry.
            itemIndex_ = -1; // typed text is no entry of the list
            vcl::FireEvent(OnChange, this);
        });
    }
    // Applies the kept index to the box in its new mode.
    SetItemIndex(itemIndex_);
}

void TComboBox::Refill() {
    auto* box = static_cast<QComboBox*>(Widget());
    syncing_ = true;
    box->clear();
    for (int i = 0; i < items_->Count(); ++i)
        box->addItem(vcl::ToQString(items_->Strings(i)));
    itemIndex_ = -1;
    box->setCurrentIndex(-1);
    syncing_ = false;
}

void TComboBox::SetItemIndex(int index) {
    // An index outside the list, such as 5 in a list of 3, chooses nothing instead of raising.
    if (index < -1 || index >= items_->Count()) index = -1;
    itemIndex_ = index;
    auto* box = static_cast<QComboBox*>(Widget());
    syncing_ = true;
    box->setCurrentIndex(index);
    // With no entry chosen, an editable box shows an empty edit field.
    if (index < 0 && box->isEditable()) box->setEditText(QString());
    syncing_ = false;
}

AnsiString TComboBox::Text() const {
    auto* box = static_cast<QComboBox*>(Widget());
    return vcl::FromQString(box->currentText()); // the edit field's text when editable
}

void TComboBox::SetText(const AnsiString& text) {
    auto* box = static_cast<QComboBox*>(Widget());
    if (box->isEditable()) {
        syncing_ = true;
        // Text put into the edit field chooses no entry, even when it equals one.
        itemIndex_ = -1;
        box->setCurrentIndex(-1);
        box->setEditText(vcl::ToQString(text));
        syncing_ = false;
    } else {
        // A drop-down list can only show an entry: an exact match is chosen, otherwise nothing is.
        SetItemIndex(items_->IndexOf(text));
    }
}

void TComboBox::ApplyColor() {
    TWinControl::ApplyColor();
    // The edit field and the list show the control's colour.
    QPalette pal = Widget()->palette();
    // Base is the background of the edit field and the drop-down list.
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
