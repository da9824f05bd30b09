// Panels: a filled area with raised or lowered bevels and an optional caption in the middle.
#include "extctrls.h"
#include "qtbridge.h"

#include <QPainter>
#include <QWidget>

namespace {

// The Qt widget a TPanel draws on. paintEvent reads bevels, widths and caption from the owner on
// every paint, so the setters below only need to call update() or ApplyBevels().
class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* owner) : owner_(owner) {}

protected:
    // Paints the outer bevel, then steps in by BorderWidth, then paints the inner bevel, shrinking
    // r as it goes. For example, with BevelWidth 2, BorderWidth 3 and both bevels raised, the
    // outer rings sit at insets 0 and 1, and the inner rings at insets 5 and 6.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect();
        const QColor light = vcl::ToQColor(clBtnHighlight), dark = vcl::ToQColor(clBtnShadow);
        auto bevel = [&](TPanelBevel b) {
            if (b == bvNone) return;
            for (int i = 0; i < owner_->BevelWidth(); ++i) {
                // bvSpace still takes BevelWidth pixels of room, but nothing is drawn there.
                if (b != bvSpace) {
                    const QColor tl = b == bvRaised ? light : dark,
                                 br = b == bvRaised ? dark : light;
                    p.setPen(tl);
                    p.drawLine(r.topLeft(), r.topRight());
                    p.drawLine(r.topLeft(), r.bottomLeft());
                    p.setPen(br);
                    p.drawLine(r.bottomLeft(), r.bottomRight());
                    p.drawLine(r.topRight(), r.bottomRight());
                }
                // Each ring moves one pixel inward on every side, so the next ring lies just
                // inside it.
                r.adjust(1, 1, -1, -1);
            }
        };
        bevel(owner_->BevelOuter());
        r.adjust(owner_->BorderWidth(), owner_->BorderWidth(), -owner_->BorderWidth(),
                 -owner_->BorderWidth());
        bevel(owner_->BevelInner());
        if (!owner_->Caption().empty()) {
            p.setPen(palette().color(QPalette::WindowText));
            // The caption is centred on the whole widget rather than on the shrunken r, and its
            // accelerator marks are removed.
            p.drawText(rect(), Qt::AlignCenter, vcl::PlainCaption(owner_->Caption()));
        }
    }

private:
    TPanel* owner_;
};

} // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new PanelWidget(this)) {
    // The default size is 185 by 41; the current position is kept.
    SetBounds(Left(), Top(), 185, 41);
    ApplyBevels();
    ApplyFont();
    ApplyColor();
}

void TPanel::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    Widget()->update();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
    bevelInner_ = bevel;
    ApplyBevels();
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
    bevelOuter_ = bevel;
    ApplyBevels();
}

void TPanel::SetBevelWidth(int width) {
    // A bevel width below 1 is raised to 1.
    bevelWidth_ = width < 1 ? 1 : width;
    ApplyBevels();
}

void TPanel::SetBorderWidth(int width) {
    // A negative border width is treated as 0.
    borderWidth_ = width < 0 ? 0 : width;
    ApplyBevels();
}

// The inset is the sum of each present bevel and the border. For example, an outer bevel raised
// with width 1, border 0 and inner bvNone gives 1 pixel on every side. Every bevel and border
// setter goes through here.
void TPanel::ApplyBevels() {
    // Aligned children sit inside the bevels.
    const int inset = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + borderWidth_ +
                      (bevelInner_ != bvNone ? bevelWidth_ : 0);
    Widget()->setContentsMargins(inset, inset, inset, inset);
    AlignControls();
    Widget()->update();
}
