/*
 * Colours the grid through its palette: each colour setter stores its value and has ApplyColors
 * write all three roles again.
 */
#include "veltra/VeltraDBgrid.h"

namespace veltra {

TVeltraDBgrid::TVeltraDBgrid(QWidget* parent, const QString& name) : vcl::TDBGrid(parent, name) {
    // Without this the view would paint no row with AlternateBase.
    setAlternatingRowColors(true);
    ApplyColors();
}

void TVeltraDBgrid::SetColorFilaA(vcl::TColor c) {
    m_colorA = c;
    ApplyColors();
}

void TVeltraDBgrid::SetColorFilaB(vcl::TColor c) {
    m_colorB = c;
    ApplyColors();
}

void TVeltraDBgrid::SetColorFoco(vcl::TColor c) {
    m_colorFoco = c;
    ApplyColors();
}

void TVeltraDBgrid::ApplyColors() {
    // Starts from the current palette so that the other roles keep their colours.
    QPalette p = palette();
    p.setColor(QPalette::Base, vcl::ToQColor(m_colorA));
    p.setColor(QPalette::AlternateBase, vcl::ToQColor(m_colorB));
    p.setColor(QPalette::Highlight, vcl::ToQColor(m_colorFoco));
    setPalette(p);
}

} // namespace veltra
