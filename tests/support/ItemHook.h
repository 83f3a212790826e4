#pragma once
// Something done as item k of a run begins, at the one point where the progress window lets the
// person's clicks through: a timer that fires whenever the run lets messages through reads the
// window's item counter (what it says, which the screen shows by the end of the frame) and runs
// the action once it says "k de ". Clicking the stop button, or cutting the server off between
// two items, goes through here.
#include "vcl/Label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <functional>

namespace testenv {

class AtItem {
public:
    AtItem(int k, std::function<void(QWidget& progressWindow)> action)
        : m_prefix(QStringLiteral("%1 de ").arg(k)), m_action(std::move(action)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    bool Done() const { return m_done; }

private:
    void Poll() {
        if (m_done)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("FrmInfoP50") || !window->isVisible())
                continue;
            auto* counter = window->findChild<vcl::TLabel*>(QStringLiteral("LItemActual"));
            if (counter && counter->Caption().startsWith(m_prefix)) {
                m_done = true;
                m_action(*window);
                return;
            }
        }
    }

    QString m_prefix;
    std::function<void(QWidget&)> m_action;
    QTimer m_timer;
    bool m_done = false;
};

// The person's click on the progress window's stop button.
inline void ClickStop(QWidget& progressWindow) {
    progressWindow.findChild<QAbstractButton*>(QStringLiteral("BDetenerProceso"))->click();
}

} // namespace testenv
