// Push buttons and check boxes.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QCheckBox>
#include <QPushButton>

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    auto* b = static_cast<QPushButton*>(Widget());
    // Not auto-default: only SetDefault makes the button default, so having focus alone does not
    // make it take Enter.
    b->setAutoDefault(false);
    // Every click, by mouse or by keyboard, runs Click and so OnClick.
    QObject::connect(b, &QPushButton::clicked, Connections(), [this] { Click(); });
    // Keeps the position and sets the default size of 75 by 25.
    SetBounds(Left(), Top(), 75, 25);
    ApplyFont();
    ApplyColor();
}

void TButton::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    static_cast<QPushButton*>(Widget())->setText(vcl::ToQString(caption));
}

void TButton::SetDefault(bool isDefault) {
    default_ = isDefault;
    static_cast<QPushButton*>(Widget())->setDefault(isDefault);
}

// Only recorded; the widget is not changed.
void TButton::SetCancel(bool isCancel) {
    cancel_ = isCancel;
}

void TButton::Click() {
    vcl::FireEvent(OnClick, this);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
    SetParentColor(true);
    auto* c = static_cast<QCheckBox*>(Widget());
    // toggled fires on every change of state, including SetChecked from code, so OnClick runs for
    // those changes too.
    QObject::connect(c, &QCheckBox::toggled, Connections(),
                     [this] { vcl::FireEvent(OnClick, this); });
    SetBounds(Left(), Top(), 97, 17);
    ApplyFont();
    ApplyColor();
}

void TCheckBox::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    static_cast<QCheckBox*>(Widget())->setText(vcl::ToQString(caption));
}

bool TCheckBox::Checked() const {
    return static_cast<QCheckBox*>(Widget())->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
    static_cast<QCheckBox*>(Widget())->setChecked(checked);
}

// Click flips the state, and OnClick then fires through toggled.
void TCheckBox::Click() {
    SetChecked(!Checked());
}
