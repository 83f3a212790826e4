/*
 * Redraws a single terminal line in place from a timer that fires whenever the run lets events
 * through. Poll looks the progress window up afresh at each tick and draws only when the counter's
 * text has changed. Clear erases the line and forgets that text, so the next tick draws the bar
 * again below whatever was printed meanwhile.
 */
#include "ProgressReporter.h"

#include "ProgressText.h"

#include "vcl/Guard.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hosts {

namespace {

// The call fails when standard error is no terminal, and some terminals report 0 columns; both
// count as 80.
int TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FrmInfoP50") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

ProgressReporter::ProgressReporter(bool enabled, QObject* parent)
    : QObject(parent), m_enabled(enabled) {
    // Often enough to follow a run, seldom enough not to slow one of many short items.
    m_timer.setInterval(100);
    // Poll is called from Qt's event loop, which no exception may cross.
    connect(&m_timer, &QTimer::timeout, this, [this] { vcl::Guarded([this] { Poll(); }); });
}

void ProgressReporter::Start() {
    if (m_enabled)
        m_timer.start();
}

// Can be called twice or without Start: Clear returns at once when nothing is drawn.
void ProgressReporter::Stop() {
    m_timer.stop();
    Clear();
}

void ProgressReporter::Clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
    m_lastCounter.clear();
}

void ProgressReporter::Poll() {
    QWidget* window = ProgressWindow();
    if (!window)
        return;
    auto* label = window->findChild<QLabel*>(QStringLiteral("LItemActual"));
    if (!label)
        return;
    const QString counter = label->text();
    if (counter == m_lastCounter)
        return;
    int current = 0, total = 0;
    // Text that does not parse is not remembered, so the next tick tries it again.
    if (!ParseItemCounter(counter, current, total))
        return;
    m_lastCounter = counter;
    // Keeps 30 columns for the rest of the line and the bar between 10 and 40: 80 columns give 40,
    // 60 give 30, 35 give 10.
    const int width = std::max(10, std::min(40, TerminalColumns() - 30));
    const QByteArray line = ("\r" + ProgressBarLine(current, total, width) + "\033[K").toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace hosts
