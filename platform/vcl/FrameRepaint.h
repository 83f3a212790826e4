#pragma once
// Repaints a widget at once when it changes, but not more than once per display frame: a change
// that follows the last repaint within a frame is painted when that frame ends, from the event
// loop, which a long run lets through at every item. What the screen shows is never more than one
// frame old, and the last change is always painted.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace vcl {

class TFrameRepaint : public QObject {
public:
    // One display frame at 60 Hz.
    static constexpr int kFrameMs = 16;

    explicit TFrameRepaint(QWidget* widget);

    // Call before changing what the widget shows: true when the change may be painted at once.
    // Otherwise the widget holds its updates until the frame is due.
    bool BeginChange();
    // Call after the change, with BeginChange's answer.
    void EndChange(bool now);

private:
    void Flush();

    QWidget* m_widget;
    QElapsedTimer m_last;
    QTimer m_timer;
    bool m_holding = false;
};

} // namespace vcl
