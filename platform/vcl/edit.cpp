// One-line edit boxes.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Sends each typed character through the owning TEdit's OnKeyPress before QLineEdit inserts it.
class EditWidget : public QLineEdit {
public:
    explicit EditWidget(TEdit* owner) : owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString text = e->text();
        // Only a single character with a code below 256 fits the handler's char. Longer input
        // texts and wider characters go straight to QLineEdit.
        if (owner_->OnKeyPress && text.size() == 1 && text[0].unicode() < 256) {
            char key = static_cast<char>(text[0].unicode());
            const char typed = key;
            // A handler that raised has stopped the key too.
            if (!vcl::FireEvent(owner_->OnKeyPress, owner_, key) || key == 0) {
                e->accept();
                return;
            }
            if (key != typed) {
                const QString replaced(QChar(static_cast<unsigned char>(key)));
                // A changed key is typed as a new event that carries the replacement text and key
                // code 0. For example, a handler that turns 'a' into 'A' makes the box receive
                // 'A'.
                QKeyEvent other(e->type(), 0, e->modifiers(), replaced);
                QLineEdit::keyPressEvent(&other);
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    TEdit* owner_;
};

} // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new EditWidget(this)) {
    SetColor(clWindow);
    auto* e = static_cast<QLineEdit*>(Widget());
    QObject::connect(e, &QLineEdit::textChanged, Connections(),
                     [this] { vcl::FireEvent(OnChange, this); });
    SetBounds(Left(), Top(), 121, 21);
    ApplyFont();
}

AnsiString TEdit::Text() const {
    return vcl::FromQString(static_cast<QLineEdit*>(Widget())->text());
}

void TEdit::SetText(const AnsiString& text) {
    auto* e = static_cast<QLineEdit*>(Widget());
    e->setText(vcl::ToQString(text));
    // Text set by the program counts as unmodified, so Modified reflects only later edits.
    e->setModified(false);
}

bool TEdit::Modified() const {
    return static_cast<QLineEdit*>(Widget())->isModified();
}
void TEdit::SetModified(bool modified) {
    static_cast<QLineEdit*>(Widget())->setModified(modified);
}

int TEdit::MaxLength() const {
    const int n = static_cast<QLineEdit*>(Widget())->maxLength();
    // A maximum of 32767 or more reads back as 0, meaning no limit. SetMaxLength(0) stores 32767,
    // and MaxLength then returns 0.
    return n >= 32767 ? 0 : n;
}

void TEdit::SetMaxLength(int length) {
    static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}

bool TEdit::ReadOnly() const {
    return static_cast<QLineEdit*>(Widget())->isReadOnly();
}
void TEdit::SetReadOnly(bool readOnly) {
    static_cast<QLineEdit*>(Widget())->setReadOnly(readOnly);
}
void TEdit::SelectAll() {
    static_cast<QLineEdit*>(Widget())->selectAll();
}

void TEdit::ApplyColor() {
    QPalette pal = Widget()->palette();
    // QPalette::Base is the background of the editing field, so the control's color fills the box
    // behind the text.
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
