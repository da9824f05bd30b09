// Gauges: a bar painted in ForeColor over BackColor, optionally with the percentage.
#include "qtbridge.h"
#include "samples.h"

#include <QPainter>
#include <QWidget>

namespace {

// Keeps no state of its own: every paint reads border, colours, range, progress and kind from the
// owning gauge.
class GaugeWidget : public QWidget {
public:
    explicit GaugeWidget(TCGauge* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect();
        // The one-pixel frame shrinks the rectangle on every side, so the bar and the background
        // never cover it.
        if (owner_->BorderStyle() != bsNone) {
            p.setPen(Qt::black);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        p.fillRect(r, vcl::ToQColor(owner_->BackColor()));
        // In double: the range of two ints may not fit in one.
        const double range = double(owner_->MaxValue()) - owner_->MinValue();
        const double share =
            range > 0 ? (double(owner_->Progress()) - owner_->MinValue()) / range : 0.0;
        QRect bar = r;
        if (owner_->Kind() == gkVerticalBar) {
            const int h = static_cast<int>(r.height() * share);
            // A vertical bar grows upward from the bottom. bottom()+1 is the exclusive lower edge:
            // for a 98-pixel-high area starting at y 1, a share of 0.5 gives h 49 and a top of 50.
            bar.setTop(r.bottom() + 1 - h);
        } else {
            bar.setWidth(static_cast<int>(r.width() * share));
        }
        // A share of 0 gives an empty rectangle, so nothing is filled.
        if (bar.width() > 0 && bar.height() > 0)
            p.fillRect(bar, vcl::ToQColor(owner_->ForeColor()));
        if (owner_->ShowText()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, QString::number(owner_->PercentDone()) + "%");
        }
    }

private:
    TCGauge* owner_;
};

} // namespace

TCGauge::TCGauge(TComponent* AOwner) : TControl(AOwner, new GaugeWidget(this)) {
    SetParentColor(true);
    SetBounds(Left(), Top(), 100, 100);
    ApplyFont();
}

// Keeps MinValue ≤ MaxValue by raising the maximum, then clamps the progress into the new range.
void TCGauge::SetMinValue(int value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    SetProgress(progress_);
}

void TCGauge::SetMaxValue(int value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    SetProgress(progress_);
}

void TCGauge::SetProgress(int value) {
    const int clamped = value < min_ ? min_ : (value > max_ ? max_ : value);
    // Repaints only when the clamped value actually changes.
    if (clamped == progress_) return;
    progress_ = clamped;
    Widget()->update();
}

// Computed in long long so that the difference and the ×100 cannot overflow. The result is
// truncated: Min 0, Max 3, Progress 2 gives 66.
int TCGauge::PercentDone() const {
    const long long range = static_cast<long long>(max_) - min_;
    return range > 0 ? static_cast<int>((static_cast<long long>(progress_) - min_) * 100 / range)
                     : 0;
}

void TCGauge::SetForeColor(TColor color) {
    foreColor_ = color;
    Widget()->update();
}

void TCGauge::SetBackColor(TColor color) {
    backColor_ = color;
    Widget()->update();
}

void TCGauge::SetShowText(bool show) {
    showText_ = show;
    Widget()->update();
}

void TCGauge::SetKind(TGaugeKind kind) {
    kind_ = kind;
    Widget()->update();
}

void TCGauge::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    Widget()->update();
}
