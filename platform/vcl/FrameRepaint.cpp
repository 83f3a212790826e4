#include "vcl/FrameRepaint.h"

#include "vcl/Guard.h"

#include <QWidget>

namespace vcl {

TFrameRepaint::TFrameRepaint(QWidget* widget) : QObject(widget), m_widget(widget) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Guarded([this] { Flush(); }); });
}

bool TFrameRepaint::BeginChange() {
    const bool due = !m_last.isValid() || m_last.elapsed() >= kFrameMs;
    if (!due && !m_holding && m_widget->isVisible()) {
        // Hold the updates that the change itself would post, so no paint happens before the frame.
        m_widget->setUpdatesEnabled(false);
        m_holding = true;
    }
    return due || !m_widget->isVisible();
}

void TFrameRepaint::EndChange(bool now) {
    if (now) {
        if (m_holding) {
            m_timer.stop();
            m_widget->setUpdatesEnabled(true);
            m_holding = false;
        }
        m_widget->repaint();
        m_last.restart();
        return;
    }
    if (!m_timer.isActive())
        m_timer.start(std::max<qint64>(1, kFrameMs - m_last.elapsed()));
}

void TFrameRepaint::Flush() {
    if (m_holding) {
        m_widget->setUpdatesEnabled(true);
        m_holding = false;
    }
    m_widget->repaint();
    m_last.restart();
}

} // namespace vcl
