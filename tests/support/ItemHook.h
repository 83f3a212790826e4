#pragma once
// Something done as item k of a run begins, at the one point where the progress window lets the
// person's clicks through: the action is posted when the window's item counter first shows
// "k de ", and the message processing of that item runs it. Clicking the stop button, or cutting
// the server off between two items, goes through here.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <functional>

namespace testenv {

class AtItem : public QObject {
public:
    AtItem(int k, std::function<void(QWidget& progressWindow)> action)
        : m_prefix(QStringLiteral("%1 de ").arg(k)), m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~AtItem() override { qApp->removeEventFilter(this); }
    bool Done() const { return m_done; }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!m_posted && e->type() == QEvent::Paint &&
            o->objectName() == QLatin1String("LItemActual")) {
            auto* label = static_cast<QLabel*>(o);
            if (label->text().startsWith(m_prefix)) {
                m_posted = true;
                QPointer<QWidget> window = label->window();
                QMetaObject::invokeMethod(
                    this,
                    [this, window] {
                        if (window) {
                            m_action(*window);
                            m_done = true;
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QString m_prefix;
    std::function<void(QWidget&)> m_action;
    bool m_posted = false;
    bool m_done = false;
};

// The person's click on the progress window's stop button.
inline void ClickStop(QWidget& progressWindow) {
    progressWindow.findChild<QAbstractButton*>(QStringLiteral("BDetenerProceso"))->click();
}

} // namespace testenv
