/*
 * Polls the visible progress window's counter label from a timer and paints a one-line bar over
 * itself on the stream. Start and Stop bracket the run, and Stop also wipes the bar. Clear and
 * Poll share the drawn flag and the last counter: clearing forgets both, so a later poll repaints
 * even when the counter has not moved.
 */
#include "ProgressReporter.h"

#include "ControlNames.h"

#include "ProgressText.h"

#include "os/Console.h"
#include "vcl/Guard.h"
#include "vcl/Label.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace hosts {

namespace {

QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == names::ProgressWindow() && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

ProgressReporter::ProgressReporter(bool enabled, FILE* stream, QObject* parent)
    : QObject(parent), m_enabled(enabled), m_stream(stream) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { vcl::Guarded([this] { Poll(); }); });
}

void ProgressReporter::Start() {
    if (m_enabled)
        m_timer.start();
}

void ProgressReporter::Stop() {
    m_timer.stop();
    Clear();
}

void ProgressReporter::Clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_drawn = false;
    m_lastCounter.clear();
}

void ProgressReporter::Poll() {
    QWidget* window = ProgressWindow();
    if (!window)
        return;
    auto* label = window->findChild<vcl::TLabel*>(QStringLiteral("LItemActual"));
    if (!label)
        return;
    const QString counter = label->Caption();
    if (counter == m_lastCounter)
        return;
    int current = 0, total = 0;
    if (!ParseItemCounter(counter, current, total))
        return;
    // A run of many short items changes the counter far more often than anyone can read.
    const bool due =
        !m_sinceDraw.isValid() || m_sinceDraw.elapsed() >= 100 || current <= 1 || current >= total;
    if (!due)
        return;
    // Remembered only once a redraw is due: a counter skipped by the time limit still differs from
    // the last one, so the next poll tries it again.
    m_lastCounter = counter;
    m_sinceDraw.start();
    // Leaves 30 columns for brackets, percentage and counter: 60 columns give 30 cells, 80 give
    // 50, cut to 40.
    const int width = std::clamp(os::TerminalColumns(m_stream) - 30, 10, 40);
    const QByteArray line = ("\r" + ProgressBarLine(current, total, width) + "\033[K").toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
    m_drawn = true;
}

} // namespace hosts
