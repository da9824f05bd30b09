// Track bars.
#include "comctrls.h"

#include <QSlider>

namespace {
// An unchecked cast: valid only for the widget TTrackBar's constructor makes, which is a QSlider.
QSlider* Slider(QWidget* w) {
    return static_cast<QSlider*>(w);
}
} // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal)) {
    SetParentColor(true);
    QSlider* s = Slider(Widget());
    s->setRange(0, 10);
    // valueChanged fires on any change of the value, so SetPosition, and range changes that move
    // the value, fire OnChange as well as user drags; the Connections() object is the connection's
    // context.
    QObject::connect(s, &QSlider::valueChanged, Connections(),
                     [this] { vcl::FireEvent(OnChange, this); });
    SetBounds(Left(), Top(), 150, 45);
    // Runs after the slider exists so that the initial tick fields are shown from the start.
    ApplyTicks();
    ApplyFont();
    ApplyColor();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
    orientation_ = orientation;
    QSlider* s = Slider(Widget());
    s->setOrientation(orientation == trVertical ? Qt::Vertical : Qt::Horizontal);
    // The class library's vertical bars have their minimum at the top.
    s->setInvertedAppearance(orientation == trVertical);
    s->setInvertedControls(orientation == trVertical);
    ApplyTicks();
}

int TTrackBar::Min() const {
    return Slider(Widget())->minimum();
}
void TTrackBar::SetMin(int min) {
    // QSlider keeps min <= max and the value inside the range: a minimum above the maximum raises
    // the maximum too.
    Slider(Widget())->setMinimum(min);
}
int TTrackBar::Max() const {
    return Slider(Widget())->maximum();
}
void TTrackBar::SetMax(int max) {
    Slider(Widget())->setMaximum(max);
}
int TTrackBar::Position() const {
    return Slider(Widget())->value();
}
void TTrackBar::SetPosition(int position) {
    // QSlider clamps a value outside the range; setting the current value again emits nothing and
    // fires no OnChange.
    Slider(Widget())->setValue(position);
}
int TTrackBar::LineSize() const {
    return Slider(Widget())->singleStep();
}
void TTrackBar::SetLineSize(int size) {
    Slider(Widget())->setSingleStep(size);
}
int TTrackBar::PageSize() const {
    return Slider(Widget())->pageStep();
}
void TTrackBar::SetPageSize(int size) {
    Slider(Widget())->setPageStep(size);
}

void TTrackBar::SetFrequency(int frequency) {
    // Frequencies below 1 become 1, so the tick interval is never zero or negative: 0 gives 1.
    frequency_ = frequency < 1 ? 1 : frequency;
    ApplyTicks();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
    tickMarks_ = marks;
    ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
    tickStyle_ = style;
    ApplyTicks();
}

// tsNone hides the ticks whatever the marks and frequency say; otherwise tmBoth puts them on both
// sides, tmTopLeft above (left on a vertical bar), any other value below, and the interval is set
// only when ticks show.
void TTrackBar::ApplyTicks() {
    QSlider* s = Slider(Widget());
    if (tickStyle_ == tsNone) {
        s->setTickPosition(QSlider::NoTicks);
        return;
    }
    s->setTickPosition(tickMarks_ == tmBoth      ? QSlider::TicksBothSides
                       : tickMarks_ == tmTopLeft ? QSlider::TicksAbove
                                                 : QSlider::TicksBelow);
    s->setTickInterval(frequency_);
}
