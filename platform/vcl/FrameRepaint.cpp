/*
 * Sends each change through Flush, either directly or from a single-shot timer, and restarts the
 * frame clock there.
 */
#include "vcl/FrameRepaint.h"

#include "vcl/Guard.h"

#include <QWidget>

namespace vcl {

TFrameRepaint::TFrameRepaint(QWidget* widget, std::function<void()> apply)
    : QObject(widget), m_widget(widget), m_apply(std::move(apply)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Guarded([this] { Flush(); }); });
}

void TFrameRepaint::Changed() {
    const bool due = !m_last.isValid() || m_last.elapsed() >= kFrameMs || !m_widget->isVisible();
    if (due) {
        m_timer.stop();
        Flush();
        return;
    }
    // A running timer is left alone, so steady changes cannot postpone it; 10 ms after a paint it
    // gets 6.
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(1, kFrameMs - m_last.elapsed())));
}

void TFrameRepaint::Flush() {
    if (m_apply)
        m_apply();
    m_widget->repaint();
    m_last.restart();
}

} // namespace vcl
