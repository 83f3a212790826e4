#pragma once
// The progress bar of the batch host on standard error. The run lets window messages through each
// time an item begins, and a timer that fires there reads the item counter of the progress window
// (FrmInfoP50's LItemActual, "n de N") and redraws the bar when it changed.
#include <QObject>
#include <QString>
#include <QTimer>

namespace hosts {

class ProgressReporter : public QObject {
    Q_OBJECT
public:
    // Draws nothing unless enabled (standard error is a terminal and --quiet is not given).
    explicit ProgressReporter(bool enabled, QObject* parent = nullptr);

    void Start();
    void Stop();
    // Erases the bar's line, so that other output begins at the left margin.
    void Clear();

private:
    void Poll();

    bool m_enabled;
    bool m_drawn = false;
    QString m_lastCounter;
    QTimer m_timer;
};

} // namespace hosts
