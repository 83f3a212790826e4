#pragma once
// The progress bar of the batch host. The run lets window messages through each time an item
// begins; a timer without delay fires there, reads the item counter of the progress window
// (FrmInfoP50's LItemActual, "n de N") and redraws the bar when the counter changed, at most ten
// times a second but always for the first and the last item.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>

namespace hosts {

class ProgressReporter : public QObject {
    Q_OBJECT
public:
    // Draws nothing unless enabled (the stream is a terminal and --quiet is not given).
    explicit ProgressReporter(bool enabled, FILE* stream = stderr, QObject* parent = nullptr);

    // Between Start and Stop the timer runs; start it for the run only, since a timer without
    // delay keeps any waiting event loop busy.
    void Start();
    void Stop();
    // Erases the bar's line, so that other output begins at the left margin.
    void Clear();

private:
    void Poll();

    bool m_enabled;
    FILE* m_stream;
    bool m_drawn = false;
    QString m_lastCounter;
    QElapsedTimer m_sinceDraw;
    QTimer m_timer;
};

} // namespace hosts
