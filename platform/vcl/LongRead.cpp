/*
 * Ties a clock and a watch callback to the life of one TLongRead object. The callback,
 * State::Watch, returns true without further work for the first half second, then builds the
 * window, and at later calls refreshes its seconds. It handles events on the same thread, so a
 * click can set the stop flag, which goes back to the watch's caller as false.
 */
#include "vcl/LongRead.h"

#include "db/RequestWatch.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace vcl {

namespace {

constexpr qint64 kShowAfterMs = 500;

} // namespace

struct TLongRead::State {
    // If the parent is gone before the window is built, this reads as null and the dialog gets no
    // parent.
    QPointer<QWidget> parent;
    QString what;
    QElapsedTimer clock;
    std::unique_ptr<QDialog> window;
    QLabel* label = nullptr;
    bool stop = false;
    std::optional<db::RequestWatchScope> scope;

    void Show() {
        window = std::make_unique<QDialog>(parent ? parent->window() : nullptr);
        window->setObjectName(QStringLiteral("FrmLecturaLarga"));
        window->setWindowTitle(QStringLiteral("Interfaz Contable Brivanta - SAP"));
        // Input goes to this window alone: the main window's controls wait for the read.
        window->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(window.get());
        label = new QLabel(window.get());
        label->setObjectName(QStringLiteral("LblLecturaLarga"));
        label->setMinimumWidth(300);
        layout->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* stopButton = new QPushButton(QStringLiteral("&Detener"), window.get());
        stopButton->setObjectName(QStringLiteral("BtnDetenerLectura"));
        stopButton->setAutoDefault(false);
        buttons->addWidget(stopButton);
        layout->addLayout(buttons);
        QObject::connect(stopButton, &QPushButton::clicked, window.get(), [this] { stop = true; });
        // Esc and the window's close button reject the dialog.
        QObject::connect(window.get(), &QDialog::rejected, window.get(), [this] { stop = true; });
        // Integer division drops the fraction: a window built at 500 ms starts at 0 s, and 12900
        // ms reads as 12 s.
        label->setText(Text(what, clock.elapsed() / 1000));
        window->show();
        stopButton->setFocus(Qt::OtherFocusReason);
    }

    bool Watch() {
        if (clock.elapsed() < kShowAfterMs)
            return true;
        if (!window)
            Show();
        else
            label->setText(Text(what, clock.elapsed() / 1000));
        QApplication::processEvents();
        // Read after the events, since a click handled just now may have set it.
        return !stop;
    }
};

TLongRead::TLongRead(QWidget* parent, QString what) : m_state(std::make_unique<State>()) {
    m_state->parent = parent;
    m_state->what = std::move(what);
    m_state->clock.start();
    // The callback keeps a bare pointer to the state, whose heap address stays the same while
    // m_state owns it.
    m_state->scope.emplace([state = m_state.get()] { return state->Watch(); });
}

TLongRead::~TLongRead() {
    // Ends the watch while the window and label that its callback uses still exist.
    m_state->scope.reset();
}

QString TLongRead::Text(const QString& what, long long seconds) {
    return QStringLiteral("%1… %2 s").arg(what).arg(seconds);
}

} // namespace vcl
