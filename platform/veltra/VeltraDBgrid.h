#pragma once
// The striped data grid: rows alternate between ColorFilaA and ColorFilaB, and the current row
// shows in ColorFoco.
#include "vcl/DBGrid.h"
#include "vcl/Graphics.h"

namespace veltra {

class TVeltraDBgrid : public vcl::TDBGrid {
    Q_OBJECT
public:
    explicit TVeltraDBgrid(QWidget* parent, const QString& name = {});

    vcl::TColor ColorFilaA() const { return m_colorA; }
    void SetColorFilaA(vcl::TColor c);
    vcl::TColor ColorFilaB() const { return m_colorB; }
    void SetColorFilaB(vcl::TColor c);
    vcl::TColor ColorFoco() const { return m_colorFoco; }
    void SetColorFoco(vcl::TColor c);

    // The stripes are the grid's own drawing; the setting is kept for the forms that give it.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; }

private:
    void ApplyColors();

    vcl::TColor m_colorA = vcl::clWhite;
    vcl::TColor m_colorB = vcl::clInfoBk;
    vcl::TColor m_colorFoco = vcl::clHighlight;
    bool m_defaultDrawing = false;
};

} // namespace veltra
