// Image controls: show their picture's bitmap, report the mouse in picture pixels.
#include "extctrls.h"
#include "qtbridge.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Image control drawn by a private Qt widget that paints the picture's bitmap at the top left,
// unscaled, and passes mouse moves and left clicks to the TImage's events. Mouse coordinates are
// widget pixels, which match picture pixels because the image is drawn at the origin without
// scaling. The picture's OnChange resizes the control when AutoSize is on and then repaints it.
// Canvas gives a bitmap sized to the control when the picture is empty.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s = s << ssShift;
    if (m & Qt::AltModifier) s = s << ssAlt;
    if (m & Qt::ControlModifier) s = s << ssCtrl;
    if (b & Qt::LeftButton) s = s << ssLeft;
    if (b & Qt::RightButton) s = s << ssRight;
    if (b & Qt::MiddleButton) s = s << ssMiddle;
    return s;
}

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage* owner) : owner_(owner) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage* image = owner_->Picture()->Bitmap()->Image();
        if (!image || image->isNull()) return;
        QPainter p(this);
        p.drawImage(0, 0, *image);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint();
        vcl::FireEvent(owner_->OnMouseMove, owner_, ShiftOf(e->modifiers(), e->buttons()), at.x(),
                       at.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A click counts only when the left button is released inside the widget, so dragging off
        // it cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            vcl::FireEvent(owner_->OnClick, owner_);
    }

private:
    TImage* owner_;
};

} // namespace

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner, new ImageWidget(this)), picture_(std::make_unique<TPicture>()) {
    SetParentColor(true);
    picture_->OnChange = [this](TObject*) {
        AdjustSize();
        Widget()->update();
    };
    SetBounds(Left(), Top(), 105, 105);
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
    TBitmap* bitmap = picture_->Bitmap();
    // Drawing on an empty picture makes a bitmap of the control's size.
    if (bitmap->Empty()) bitmap->SetSize(Width(), Height());
    return bitmap->Canvas();
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TImage::AdjustSize() {
    if (!autoSize_ || picture_->Bitmap()->Empty()) return;
    // Skips SetBounds when the control already matches the picture's size.
    if (Width() != picture_->Width() || Height() != picture_->Height())
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}
