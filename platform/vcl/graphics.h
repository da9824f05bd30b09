// Colours, fonts, pens, brushes, canvases and bitmaps of the class library (on QImage/QPainter).
#pragma once

#include "classes.h"

#include <cstdint>
#include <functional>
#include <memory>

class QImage;

// A colour: 0x00BBGGRR as the class library stores it; system colours have the top byte set
// and are resolved to fixed RGB values.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;

// Components of a colour (system colours resolved first) and back.
inline constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
TColor ColorToRGB(TColor color);
inline int GetRValue(TColor c) {
    return ColorToRGB(c) & 0xFF;
}
inline int GetGValue(TColor c) {
    return (ColorToRGB(c) >> 8) & 0xFF;
}
inline int GetBValue(TColor c) {
    return (ColorToRGB(c) >> 16) & 0xFF;
}

struct TPoint {
    int x = 0;
    int y = 0;
};
inline TPoint Point(int x, int y) {
    return TPoint{x, y};
}

// Right and Bottom are exclusive, as the class library's rectangles are.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// A font. "MS Sans Serif" (and "Arial"), "Courier New" and "Times New Roman" are drawn with
// Liberation Sans, Liberation Mono and Liberation Serif. Height < 0 is the character height in
// pixels; Size is in points at 96 pixels per inch (Size 8 = Height -11).
class TFont : public TObject {
public:
    TFont();
    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& name);
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    void Assign(const TFont& source); // copies name, height, colour and style

    std::function<void(TObject* Sender)> OnChange;

private:
    void Changed();
    AnsiString name_;
    int height_;
    TColor color_;
    TFontStyles style_;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

class TPen : public TObject {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);

    std::function<void(TObject* Sender)> OnChange;

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TObject {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);

    std::function<void(TObject* Sender)> OnChange;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// Drawing on an image: a bitmap's, an image control's or a form's backing image.
// Line drawing follows the class library: LineTo draws up to, not including, its end point.
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;

    TPen* Pen() { return &pen_; }
    TBrush* Brush() { return &brush_; }
    TFont* Font() { return &font_; }
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // -1 outside the image.
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color); // ignored outside the image
    // Text with its top left at (x, y); the brush fills behind it unless its style is bsClear.
    void TextOut(int x, int y, const AnsiString& text);
    int TextWidth(const AnsiString& text);
    int TextHeight(const AnsiString& text);
    void FillRect(const TRect& rect);                         // with the brush
    void Rectangle(int left, int top, int right, int bottom); // pen outline, brush inside
    void Ellipse(int left, int top, int right, int bottom);
    // Copies source's srcRect into dest (stretched when the sizes differ); source may be this
    // canvas, overlapping areas included.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& srcRect);

    // The layer binds a canvas to its image and learns of changed areas.
    void Bind(QImage* image, std::function<void(const TRect&)> changed);
    QImage* Image() const { return image_; }

private:
    void Touched(const TRect& r);
    QImage* image_ = nullptr;
    std::function<void(const TRect&)> changed_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
enum TBitmapHandleType { bmDIB, bmDDB };

// A 24-bit picture. A new bitmap, and the area a size change adds, are white.
class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    void SetWidth(int width); // raises EInvalidOperation for a size that cannot be made
    int Height() const { return height_; }
    void SetHeight(int height);
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return pf24bit; }
    void SetPixelFormat(TPixelFormat) {} // always 24 bits per pixel
    TBitmapHandleType HandleType() const { return bmDIB; }
    void SetHandleType(TBitmapHandleType) {}
    bool Empty() const { return Width() == 0 || Height() == 0; }

    TCanvas* Canvas() { return &canvas_; }
    void Assign(const TBitmap& source);
    // A standard 24-bit Windows bitmap file (bottom-up rows, each padded to 4 bytes).
    // Raises EFCreateError when the file cannot be made, EWriteError when writing fails.
    void SaveToFile(const AnsiString& fileName) const;

    // Called after a size change or drawing (the picture of an image control listens).
    std::function<void(TObject* Sender)> OnChange;
    QImage* Image() const { return image_.get(); }

private:
    void Resize(int width, int height);
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<QImage> image_; // null while either side is 0
    TCanvas canvas_;
};

// The picture of an image control: owns one bitmap.
class TPicture : public TObject {
public:
    TPicture();
    ~TPicture() override;
    TBitmap* Bitmap() { return bitmap_.get(); }
    void SetBitmap(const TBitmap* bitmap); // copies it (nullptr empties the picture)
    int Width() const;
    int Height() const;

    std::function<void(TObject* Sender)> OnChange;

private:
    std::unique_ptr<TBitmap> bitmap_;
};
