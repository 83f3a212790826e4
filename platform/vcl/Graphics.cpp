/*
 * Turns a TColor into a Qt colour and puts it into widget palettes. System colours are looked up
 * at the time of the call, so a widget keeps the old colour after a desktop palette change until
 * it is applied again. The Apply functions edit a copy of the widget's palette and set it back,
 * leaving other roles alone.
 */
#include "vcl/Graphics.h"

#include <QApplication>
#include <QWidget>

namespace vcl {

QColor ToQColor(TColor c) {
    // Red is the low byte: 0x0000FF becomes QColor(255, 0, 0).
    if (!IsSystemColor(c))
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    const QPalette pal = QApplication::palette();
    switch (c) {
    case clWindow:
        return pal.color(QPalette::Base);
    case clWindowText:
        return pal.color(QPalette::Text);
    case clBtnFace:
        return pal.color(QPalette::Button);
    case clBtnText:
        return pal.color(QPalette::ButtonText);
    case clHighlight:
        return pal.color(QPalette::Highlight);
    case clHighlightText:
        return pal.color(QPalette::HighlightedText);
    case clInfoText:
        return pal.color(QPalette::ToolTipText);
    case clInfoBk:
        return pal.color(QPalette::ToolTipBase);
    default:
        return pal.color(QPalette::Window);
    }
}

void ApplyBackgroundColor(QWidget* w, TColor c, QPalette::ColorRole role) {
    QPalette pal = w->palette();
    pal.setColor(role, ToQColor(c));
    w->setPalette(pal);
    // Without this a child widget would let its parent's background show through.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

void ApplyFontColor(QWidget* w, TColor c) {
    const QColor color = ToQColor(c);
    QPalette pal = w->palette();
    // Labels, edits and buttons draw their text with different roles, so all three are set.
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

} // namespace vcl
