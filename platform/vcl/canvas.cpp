// Drawing on an image with the class library's rules: one-pixel lines by Bresenham without
// their end point, text with the brush behind it, rectangles with Right and Bottom exclusive.
#include "graphics.h"
#include "qtbridge.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// ColorToRGB is applied first; TColor keeps red in the low byte and blue in the third, and the
// bytes are reordered for qRgb.
QRgb ToRgb(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont CanvasFont(const TFont& font) {
    QFont f = vcl::ToQFont(font);
    // Crisp text, as on the class library's bitmaps.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    return f;
}

} // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::Bind(QImage* image, std::function<void(const TRect&)> changed) {
    image_ = image;
    changed_ = std::move(changed);
}

void TCanvas::Touched(const TRect& r) {
    if (changed_) changed_(r);
}

void TCanvas::MoveTo(int x, int y) {
    penPos_ = TPoint{x, y};
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    // The pen moves to (x, y) even when nothing is drawn.
    penPos_ = TPoint{x, y};
    if (!image_ || image_->isNull() || pen_.Style() == psClear) return;
    // Thin solid lines are plotted here; other widths and styles go to QPainter.
    if (pen_.Width() <= 1 && pen_.Style() == psSolid) {
        const QRgb rgb = ToRgb(pen_.Color());
        const int w = image_->width(), h = image_->height();
        int x0 = from.x, y0 = from.y;
        const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        // The loop stops on reaching (x, y) before plotting it: MoveTo(0,0) then LineTo(3,0) sets
        // x 0, 1 and 2.
        while (x0 != x || y0 != y) {
            // Points off the image are skipped but the walk continues, so a line may enter the
            // image from outside.
            if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h)
                reinterpret_cast<QRgb*>(image_->scanLine(y0))[x0] = rgb;
            // e2 >= dy steps x and e2 <= dx steps y; on a diagonal step both happen.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    } else {
        QPainter p(image_);
        QPen pen(vcl::ToQColor(pen_.Color()), pen_.Width());
        static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
        // The table is indexed by the pen style; psClear has already returned.
        pen.setStyle(styles[pen_.Style()]);
        p.setPen(pen);
        p.drawLine(from.x, from.y, x, y);
    }
    // The reported area grows by the pen width on every side, plus one for the exclusive right and
    // bottom.
    const int m = pen_.Width();
    Touched(Rect(std::min(from.x, x) - m, std::min(from.y, y) - m, std::max(from.x, x) + m + 1,
                 std::max(from.y, y) + m + 1));
}

TColor TCanvas::Pixels(int x, int y) const {
    // Returns -1 when there is no image or the point lies outside it.
    if (!image_ || !image_->valid(x, y)) return -1;
    const QRgb rgb = reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x];
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    if (!image_ || !image_->valid(x, y)) return;
    reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = ToRgb(color);
    Touched(Rect(x, y, x + 1, y + 1));
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    const QFont f = CanvasFont(font_);
    const QFontMetrics fm(f);
    const QString s = vcl::ToQString(text);
    // The text's box is its advance width by the line height, and the brush fills exactly that
    // box.
    const int w = fm.horizontalAdvance(s), h = fm.height();
    if (image_ && !image_->isNull()) {
        QPainter p(image_);
        if (brush_.Style() != bsClear) p.fillRect(x, y, w, h, vcl::ToQColor(brush_.Color()));
        p.setFont(f);
        p.setPen(vcl::ToQColor(font_.Color()));
        // drawText takes the baseline, so adding the ascent puts the top of the text at y.
        p.drawText(x, y + fm.ascent(), s);
        Touched(Rect(x, y, x + w, y + h));
    }
    // The pen ends after the text even without an image, so successive TextOut calls follow one
    // another.
    penPos_ = TPoint{x + w, y};
}

int TCanvas::TextWidth(const AnsiString& text) {
    return QFontMetrics(CanvasFont(font_)).horizontalAdvance(vcl::ToQString(text));
}

int TCanvas::TextHeight(const AnsiString& text) {
    (void)text;
    return QFontMetrics(CanvasFont(font_)).height();
}

void TCanvas::FillRect(const TRect& rect) {
    if (!image_ || image_->isNull() || brush_.Style() == bsClear) return;
    // Empty or inverted rectangles draw nothing and report no change.
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    QPainter p(image_);
    p.fillRect(vcl::ToQRect(rect), vcl::ToQColor(brush_.Color()));
    Touched(rect);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (!image_ || image_->isNull()) return;
    QPainter p(image_);
    if (brush_.Style() != bsClear)
        p.fillRect(QRect(left, top, right - left, bottom - top), vcl::ToQColor(brush_.Color()));
    // QPainter's 1-pixel outline of width w-1 covers w pixels, keeping Right and Bottom exclusive:
    // Rectangle(0,0,4,3) outlines columns 0 to 3 and rows 0 to 2.
    if (pen_.Style() != psClear && right - left > 0 && bottom - top > 0) {
        p.setPen(QPen(vcl::ToQColor(pen_.Color()), 1));
        p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    }
    // Reported even when nothing was drawn.
    Touched(Rect(left, top, right, bottom));
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    if (!image_ || image_->isNull()) return;
    QPainter p(image_);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(brush_.Style() == bsClear ? QBrush(Qt::NoBrush)
                                         : QBrush(vcl::ToQColor(brush_.Color())));
    p.setPen(pen_.Style() == psClear ? QPen(Qt::NoPen) : QPen(vcl::ToQColor(pen_.Color()), 1));
    // The half-pixel offsets centre the antialiased outline on pixel centres within left to
    // right-1, as in Rectangle.
    p.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    Touched(Rect(left, top, right, bottom));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& srcRect) {
    if (!image_ || image_->isNull() || !source || !source->image_) return;
    // A copy first: source and destination may be the same image and overlap.
    const QImage piece = source->image_->copy(vcl::ToQRect(srcRect));
    QPainter p(image_);
    // Source mode replaces the destination pixels, and drawImage scales the piece when dest and
    // srcRect differ in size.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(vcl::ToQRect(dest), piece);
    Touched(dest);
}
