// Shapes: painted rectangles, squares, ellipses and circles in the pen and brush.
#include "extctrls.h"
#include "qtbridge.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// Paints the owning TShape. It keeps only a pointer to that TShape and reads its Pen, Brush and
// Shape each time it paints, so there is no copy of them to keep in step.
class ShapeWidget : public QWidget {
public:
    explicit ShapeWidget(TShape* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        TPen* pen = owner_->Pen();
        TBrush* brush = owner_->Brush();
        // A clear pen draws no outline, and a clear brush leaves the inside unfilled.
        p.setPen(pen->Style() == psClear ? QPen(Qt::NoPen)
                                         : QPen(vcl::ToQColor(pen->Color()), pen->Width()));
        p.setBrush(brush->Style() == bsClear ? QBrush(Qt::NoBrush)
                                             : QBrush(vcl::ToQColor(brush->Color())));
        const double half = pen->Width() / 2.0;
        // Inset by half the pen width so the stroke, which is centred on the edge, stays inside
        // the widget. For example, a 65x65 widget with pen width 3 gives the rectangle (1.5, 1.5,
        // 62, 62).
        QRectF r(half, half, width() - pen->Width(), height() - pen->Width());
        const TShapeType shape = owner_->Shape();
        // The square and circle kinds use the shorter side, centred. A 100x60 area becomes a 60x60
        // square from x 20 to 80.
        if (shape == stSquare || shape == stRoundSquare || shape == stCircle) {
            const double side = std::min(r.width(), r.height());
            r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        }
        switch (shape) {
        case stEllipse:
        case stCircle:
            p.drawEllipse(r);
            break;
        case stRoundRect:
        case stRoundSquare: {
            // The corner radius is a quarter of the shorter side.
            const double radius = std::min(r.width(), r.height()) / 4;
            p.drawRoundedRect(r, radius, radius);
            break;
        }
        default:
            // Rectangles and squares are drawn without antialiasing, so their straight edges stay
            // sharp.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawRect(r);
            break;
        }
    }

private:
    TShape* owner_;
};

} // namespace

// Any change to the pen or brush repaints the shape.
TShape::TShape(TComponent* AOwner) : TControl(AOwner, new ShapeWidget(this)) {
    SetParentColor(true);
    auto repaint = [this](TObject*) { Widget()->update(); };
    brush_.OnChange = repaint;
    pen_.OnChange = repaint;
    SetBounds(Left(), Top(), 65, 65);
}

void TShape::SetShape(TShapeType shape) {
    shape_ = shape;
    Widget()->update();
}
