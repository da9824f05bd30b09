// Group boxes.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QGroupBox>

// Group box over a Qt group box, starting 185 by 105 in its parent's colour; SetCaption sets the
// frame's title.
TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new QGroupBox) {
    SetParentColor(true);
    SetBounds(Left(), Top(), 185, 105);
    ApplyFont();
    ApplyColor();
}

void TGroupBox::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    static_cast<QGroupBox*>(Widget())->setTitle(vcl::ToQString(caption));
}
