#pragma once
// A horizontal bar gauge: the part done in the bar colour, and the percentage done written in the
// bar as "N%". Progress stays within the minimum and the maximum; every change repaints at once.
#include "vcl/Control.h"
#include "vcl/FrameRepaint.h"

namespace vcl {

class TGauge : public TControl<QWidget> {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent, const QString& name = {});

    int MinValue() const { return m_min; }
    void SetMinValue(int v);
    int MaxValue() const { return m_max; }
    void SetMaxValue(int v);
    int Progress() const { return m_progress; }
    void SetProgress(int v);
    void AddProgress(int delta) { SetProgress(m_progress + delta); }

    TColor ForeColor() const { return m_foreColor; }
    void SetForeColor(TColor c);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor c);
    bool Bordered() const { return m_bordered; }
    void SetBordered(bool v);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool v);

    // (progress - min) * 100 / (max - min), truncated; 0 when the range is empty.
    int PercentDone() const;
    QString Text() const { return QString::number(PercentDone()) + u'%'; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();

    TFrameRepaint* m_frame;
    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    TColor m_foreColor = clBlack;
    TColor m_backColor = clWhite;
    bool m_bordered = true;
    bool m_showText = true;
};

} // namespace vcl
