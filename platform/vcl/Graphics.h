#pragma once
// Colours as the form resources write them: a Windows RGB value r + 256 g + 65536 b, or one of the
// system colours, which follow the desktop's palette.
#include <QColor>
#include <QPalette>
#include <cstdint>

class QWidget;

namespace vcl {

using TColor = uint32_t;

// Each component is taken as its low byte.
constexpr TColor RGB(int r, int g, int b) {
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) {
    return int(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
    return int((c >> 16) & 0xFF);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

// System colours carry this mark in the high byte and a palette index in the low bits.
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr bool IsSystemColor(TColor c) {
    return (c & clSystemColor) == clSystemColor;
}

// The colour as Qt draws it; system colours come from the application's palette.
QColor ToQColor(TColor c);

// Paints the widget's background (and, for edit-like widgets, its text field) in the colour.
void ApplyBackgroundColor(QWidget* w, TColor c, QPalette::ColorRole role);
// Text colour of a widget's font.
void ApplyFontColor(QWidget* w, TColor c);

} // namespace vcl
