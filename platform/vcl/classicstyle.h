// The style every control is drawn in: Qt's Fusion drawing with the room for text that the class
// library's windows gave, so that texts laid out for those sizes show whole on every desktop.
#pragma once

class QStyle;

namespace vcl {

// Frames of edit, list and combo boxes, in pixels on each side.
constexpr int kFieldFrame = 2;
// The drop-down button of a combo box, inside its frame.
constexpr int kComboButtonWidth = 16;
// Check and radio marks, and the gap between a mark and its text.
constexpr int kMarkSize = 13;
constexpr int kMarkSpacing = 4;

// A new instance of the style; the application takes it over.
QStyle* NewClassicStyle();

} // namespace vcl
