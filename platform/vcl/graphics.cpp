// Colours, fonts, pens and brushes, and their Qt counterparts.
#include "graphics.h"
#include "qtbridge.h"

TColor ColorToRGB(TColor color) {
    if ((color & clSystemColor) != clSystemColor) return color & 0xFFFFFF;
    // Fixed values, so that forms look the same on every desktop and in tests.
    switch (color) {
    case clWindow:
        return clWhite;
    case clWindowText:
        return clBlack;
    case clHighlight:
        return RGB(0x00, 0x78, 0xD7);
    case clHighlightText:
        return clWhite;
    case clBtnFace:
        return RGB(0xF0, 0xF0, 0xF0);
    case clBtnShadow:
        return RGB(0xA0, 0xA0, 0xA0);
    case clGrayText:
        return RGB(0x6D, 0x6D, 0x6D);
    case clBtnText:
        return clBlack;
    case clBtnHighlight:
        return clWhite;
    default:
        return clBlack;
    }
}

namespace vcl {

QColor ToQColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

QString SubstituteFamily(const AnsiString& name) {
    const AnsiString n = LowerCase(name);
    if (n == "ms sans serif" || n == "arial" || n == "ms shell dlg" || n == "tahoma")
        return QStringLiteral("Liberation Sans");
    if (n == "courier new" || n == "courier") return QStringLiteral("Liberation Mono");
    if (n == "times new roman") return QStringLiteral("Liberation Serif");
    return ToQString(name);
}

QFont ToQFont(const TFont& font) {
    QFont f(SubstituteFamily(font.Name()));
    const int h = font.Height();
    // Negative heights are character heights; positive ones include the leading.
    f.setPixelSize(h < 0 ? -h : (h > 0 ? (h * 4 + 2) / 5 : 11));
    f.setBold(font.Style().Contains(fsBold));
    f.setItalic(font.Style().Contains(fsItalic));
    f.setUnderline(font.Style().Contains(fsUnderline));
    f.setStrikeOut(font.Style().Contains(fsStrikeOut));
    f.setStyleStrategy(QFont::PreferMatch);
    // Widths as on every desktop: a desktop's full hinting would widen texts by a pixel or two,
    // more than the tightest controls leave.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    // The dialog fonts are narrower than Liberation Sans (Arial's metrics): drawn 10 % narrower,
    // texts fill the widths the windows were laid out for.
    const AnsiString n = LowerCase(font.Name());
    if (n == "ms sans serif" || n == "ms shell dlg" || n == "tahoma") f.setStretch(90);
    return f;
}

QString PlainCaption(const AnsiString& caption) {
    QString out;
    const QString s = ToQString(caption);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

} // namespace vcl

TFont::TFont() : name_("MS Sans Serif"), height_(-11), color_(clWindowText) {}

void TFont::SetName(const AnsiString& name) {
    if (name == name_) return;
    name_ = name;
    Changed();
}

int TFont::Size() const {
    return (-height_ * 72 + 48) / 96;
}

void TFont::SetSize(int points) {
    SetHeight(-((points * 96 + 36) / 72));
}

void TFont::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

void TFont::Assign(const TFont& source) {
    if (&source == this) return;
    name_ = source.name_;
    height_ = source.height_;
    color_ = source.color_;
    style_ = source.style_;
    Changed();
}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    if (OnChange) OnChange(this);
}

void TPen::SetWidth(int width) {
    if (width < 1) width = 1;
    if (width == width_) return;
    width_ = width;
    if (OnChange) OnChange(this);
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    if (color_ != clNone && style_ == bsClear) style_ = bsSolid;
    if (OnChange) OnChange(this);
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    if (OnChange) OnChange(this);
}
