// Spin edits. Equal bounds mean no bounds, as for the sample component.
#include "qtbridge.h"
#include "samples.h"

#include <QLineEdit>
#include <QSpinBox>

#include <climits>

namespace {

// A spin box that exposes its line edit. min and max keep the bounds exactly as set, and
// ApplyRange turns them into the box's range.
class SpinWidget : public QSpinBox {
public:
    QLineEdit* Edit() const { return lineEdit(); }
    int min = 0;
    int max = 0;
    // Equal bounds give the whole int range. Otherwise the bounds are put in order: MinValue 10
    // with MaxValue 5 gives the range 5..10, while MinValue still returns 10.
    void ApplyRange() {
        if (min == max)
            setRange(INT_MIN, INT_MAX);
        else
            setRange(std::min(min, max), std::max(min, max));
    }
};

// Only valid on the widget that the constructor makes.
SpinWidget* Spin(QWidget* w) {
    return static_cast<SpinWidget*>(w);
}

} // namespace

TCSpinEdit::TCSpinEdit(TComponent* AOwner) : TWinControl(AOwner, new SpinWidget) {
    SpinWidget* s = Spin(Widget());
    s->ApplyRange();
    s->setValue(0);
    // Connected after the first setValue, so building the control runs no OnChange.
    QObject::connect(s, &QSpinBox::valueChanged, Connections(),
                     [this] { vcl::FireEvent(OnChange, this); });
    SetColor(clWindow);
    SetBounds(Left(), Top(), 121, 22);
    ApplyFont();
}

int TCSpinEdit::MinValue() const {
    return Spin(Widget())->min;
}
int TCSpinEdit::MaxValue() const {
    return Spin(Widget())->max;
}

// Setting a bound may clamp the current value. When it does, valueChanged fires OnChange.
void TCSpinEdit::SetMinValue(int value) {
    Spin(Widget())->min = value;
    Spin(Widget())->ApplyRange();
}

void TCSpinEdit::SetMaxValue(int value) {
    Spin(Widget())->max = value;
    Spin(Widget())->ApplyRange();
}

int TCSpinEdit::Value() const {
    return Spin(Widget())->value();
}
void TCSpinEdit::SetValue(int value) {
    Spin(Widget())->setValue(value);
}
int TCSpinEdit::Increment() const {
    return Spin(Widget())->singleStep();
}
void TCSpinEdit::SetIncrement(int increment) {
    Spin(Widget())->setSingleStep(increment);
}

void TCSpinEdit::SetEditorEnabled(bool enabled) {
    editorEnabled_ = enabled;
    // Only the spin buttons (and the arrow keys) change the value then.
    Spin(Widget())->Edit()->setReadOnly(!enabled);
}

// The colour goes to the Base role, which is the background of the edit field.
void TCSpinEdit::ApplyColor() {
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
