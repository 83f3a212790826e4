#pragma once
// Paints a widget's change at once, but not more than once per display frame: a change that
// follows the last paint within a frame is put on the widget and painted when that frame ends,
// from the event loop, which a long run lets through at every item. What the screen shows is never
// more than one frame old, and the last change is always painted. Between frames the widget itself
// is not touched, so a run that changes a label at every item does not lay it out every time.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace vcl {

class TFrameRepaint : public QObject {
public:
    // One display frame at 60 Hz.
    static constexpr int kFrameMs = 16;

    // apply puts the owner's pending state on the widget before it is painted (none: the widget
    // paints from the owner's state).
    explicit TFrameRepaint(QWidget* widget, std::function<void()> apply = {});

    // Call after the owner's state changed: applied and painted now when a frame is due or the
    // widget is hidden, otherwise at the end of the frame.
    void Changed();
    // True while a change waits for its frame.
    bool Pending() const { return m_timer.isActive(); }

private:
    void Flush();

    QWidget* m_widget;
    std::function<void()> m_apply;
    QElapsedTimer m_last;
    QTimer m_timer;
};

} // namespace vcl
