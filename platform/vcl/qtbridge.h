// Conversions between the class library's values and Qt's. Inside the layer only.
#pragma once

#include "graphics.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace vcl {

inline QString ToQString(const AnsiString& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline AnsiString FromQString(const QString& s) {
    return AnsiString(s.toUtf8().toStdString());
}

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The Qt font for a class-library font, with the family substitution applied.
QFont ToQFont(const TFont& font);
// The family drawn for a class-library font name.
QString SubstituteFamily(const AnsiString& name);
// A caption without its accelerator marks ("E&xit" -> "Exit", "&&" -> "&").
QString PlainCaption(const AnsiString& caption);

inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

} // namespace vcl
