/*
 * Holds a range with a progress value and draws them as a bar with a percentage. The setters keep
 * minimum <= progress <= maximum and then report to the frame throttle. Its repaint leads to
 * paintEvent, which works out the bar and text afresh from the fields.
 */
#include "vcl/Gauge.h"

#include <QPainter>

namespace vcl {

TGauge::TGauge(QWidget* parent, const QString& name)
    : TControl<QWidget>(parent, name), m_frame(new TFrameRepaint(this)) {}

void TGauge::Changed() {
    m_frame->Changed();
}

void TGauge::SetMinValue(int v) {
    // A minimum above the maximum stops at it, so to go from 0..100 to 200..300 the maximum must
    // be set first.
    m_min = std::min(v, m_max);
    m_progress = std::max(m_progress, m_min);
    Changed();
}

void TGauge::SetMaxValue(int v) {
    m_max = std::max(v, m_min);
    m_progress = std::min(m_progress, m_max);
    Changed();
}

void TGauge::SetProgress(int v) {
    m_progress = std::clamp(v, m_min, m_max);
    Changed();
}

void TGauge::SetForeColor(TColor c) {
    m_foreColor = c;
    Changed();
}

void TGauge::SetBackColor(TColor c) {
    m_backColor = c;
    Changed();
}

void TGauge::SetBordered(bool v) {
    m_bordered = v;
    Changed();
}

void TGauge::SetShowText(bool v) {
    m_showText = v;
    Changed();
}

int TGauge::PercentDone() const {
    // Widened before subtracting, as the range of two ints and the product with 100 can both
    // overflow int.
    const long long range = (long long)m_max - m_min;
    if (range <= 0)
        return 0;
    return int(((long long)m_progress - m_min) * 100 / range);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect area = rect();
    if (m_bordered) {
        p.setPen(Qt::black);
        p.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    p.fillRect(area, ToQColor(m_backColor));
    const long long range = (long long)m_max - m_min;
    const int done = range > 0 ? int(area.width() * ((long long)m_progress - m_min) / range) : 0;
    const QRect bar(area.left(), area.top(), done, area.height());
    p.fillRect(bar, ToQColor(m_foreColor));
    if (!m_showText)
        return;
    // Black on a light colour, white on a dark one, over the bar and beside it alike: the bar
    // goes from lime through yellow and red to blue, and neither of its colours reads on white.
    const auto ink = [](TColor c) {
        const QColor q = ToQColor(c);
        // Weighted brightness from 0 to 255: yellow gives about 226 and gets black text, blue
        // about 29 and gets white.
        return 0.299 * q.red() + 0.587 * q.green() + 0.114 * q.blue() > 128 ? QColor(Qt::black)
                                                                            : QColor(Qt::white);
    };
    const QString text = Text();
    p.setFont(font());
    // The same text is drawn twice at the same place, clipped to the bar and then to the rest, so
    // a digit across the edge changes colour there.
    p.setClipRect(bar);
    p.setPen(ink(m_foreColor));
    p.drawText(area, Qt::AlignCenter, text);
    p.setClipRect(QRect(bar.right() + 1, area.top(), area.width() - done, area.height()));
    p.setPen(ink(m_backColor));
    p.drawText(area, Qt::AlignCenter, text);
}

} // namespace vcl
