// Labels.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// Label control on a plain-text QLabel with no margin or indent, so the text starts at the
// widget's edge. Setting the caption, font, word wrap or AutoSize all ends in AdjustSize, which
// sizes the widget to its text unless the label fills its parent. Alignment and layout combine
// into one Qt alignment. The Qt widget reports a left button released inside it as OnClick.
class LabelWidget : public QLabel {
public:
    explicit LabelWidget(TLabel* owner) : owner_(owner) {
        setTextFormat(Qt::PlainText);
        setMargin(0);
        setIndent(0);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            vcl::FireEvent(owner_->OnClick, owner_);
    }

private:
    TLabel* owner_;
};

} // namespace

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new LabelWidget(this)) {
    SetParentColor(true);
    ApplyText();
    ApplyFont();
    ApplyColor();
}

void TLabel::SetCaption(const AnsiString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    ApplyText();
}

void TLabel::ApplyText() {
    auto* l = static_cast<QLabel*>(Widget());
    l->setText(vcl::PlainCaption(caption_));
    AdjustSize();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    // Reapplies the vertical layout, so both halves of the Qt alignment are set together.
    SetLayout(layout_);
}

void TLabel::SetLayout(TTextLayout layout) {
    layout_ = layout;
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    a |= layout_ == tlCenter   ? Qt::AlignVCenter
         : layout_ == tlBottom ? Qt::AlignBottom
                               : Qt::AlignTop;
    static_cast<QLabel*>(Widget())->setAlignment(a);
}

void TLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    static_cast<QLabel*>(Widget())->setWordWrap(wordWrap);
    AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    ApplyColor();
}

void TLabel::ApplyColor() {
    TControl::ApplyColor();
    // While it takes the parent's colour the parent shows through anyway.
    Widget()->setAutoFillBackground(!ParentColor() && !transparent_);
}

void TLabel::ApplyFont() {
    TControl::ApplyFont();
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    auto* l = static_cast<QLabel*>(Widget());
    QSize s = l->sizeHint();
    // An empty caption still takes one text line of height, with no width.
    if (caption_.empty()) s = QSize(0, l->fontMetrics().height());
    // Wrapped text keeps the current width and takes the height it needs at that width.
    if (wordWrap_) s.setHeight(l->heightForWidth(Width()));
    switch (Align()) {
    case alTop:
    case alBottom:
        s.setWidth(Width());
        break;
    case alLeft:
    case alRight:
        s.setHeight(Height());
        break;
    // A label filling its parent is sized by its alignment, not by its text.
    case alClient:
        return;
    default:
        if (wordWrap_) s.setWidth(Width());
        break;
    }
    // A right-justified label keeps its right edge as its text changes, the others their left.
    const int left = Align() == alNone && alignment_ == taRightJustify && !wordWrap_
                         ? Left() + Width() - s.width()
                         : Left();
    // E.g. a right-justified label at left 100 and width 50, whose text now needs 70 pixels, gets
    // left 80 and so keeps its right edge at 150.
    if (s != l->size() || left != Left()) TControl::SetBounds(left, Top(), s.width(), s.height());
}
