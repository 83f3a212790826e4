#include "HostWindow.h"

#include "CommandLine.h"
#include "ControlNames.h"
#include "ModuleArea.h"

#include "vcl/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace hosts {

QString HostTitle() {
    return QStringLiteral("Interfaz Contable Brivanta - SAP");
}

QString CloseDuringRunQuestion() {
    return QStringLiteral("Hay una corrida en curso. ¿Detenerla y salir?");
}

namespace {

// The stop button of the progress window of a run that is still going, if there is one.
QAbstractButton* RunningStopButton() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FrmInfoP50") && w->isVisible())
            if (auto* stop = w->findChild<QAbstractButton*>(QStringLiteral("BDetenerProceso"));
                stop && stop->isEnabled())
                return stop;
    return nullptr;
}

} // namespace

// Any protocol other than postgresql is described as SQLite, where server holds the file's path
// and only its name is shown: /datos/prueba.db gives "SQLite: prueba.db".
QString SessionDescription(const SessionOptions& session) {
    QString text;
    if (session.protocol == QStringLiteral("postgresql")) {
        text = QStringLiteral("PostgreSQL: %1 en %2").arg(session.alias, session.server);
        if (!session.user.isEmpty())
            text += QStringLiteral(" (%1)").arg(session.user);
    } else {
        text = QStringLiteral("SQLite: %1").arg(QFileInfo(session.server).fileName());
    }
    if (!session.company.isEmpty())
        text += QStringLiteral("  ·  Empresa %1").arg(session.company);
    return text;
}

HostWindow::HostWindow(ModuleSession& module, const SessionOptions& session, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(HostTitle());
    // Alt+A belongs to the form's Aceptar; the menu takes the R.
    QMenu* file = menuBar()->addMenu(QStringLiteral("A&rchivo"));
    QAction* quit = file->addAction(QStringLiteral("&Salir"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(central);
    m_caption->setObjectName(QStringLiteral("HostCaption"));
    m_caption->setContentsMargins(8, 4, 8, 4);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // A label does not paint its own background by default; without this the Window colour set
    // below would not show.
    m_caption->setAutoFillBackground(true);
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    pal.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(pal);
    layout->addWidget(m_caption);
    m_area = new ModuleArea(module, central);
    // The stretch of 1 hands all spare height to the area, so the caption keeps its own.
    layout->addWidget(m_area, 1);
    // The form's fixed layout never shrinks below its size: a smaller window scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("HostScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the window, but not shrink below the minimum size that Embed
    // sets; from there on the scroll bars appear.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(central);
    setCentralWidget(m_scroll);
    // A permanent label: a temporary message goes as soon as a menu shows its tips.
    SessionOptions withoutCompany = session;
    // ShowCompany appends the company itself, so it is left out of the fixed part; otherwise it
    // would appear twice, and the first would go stale after a change.
    withoutCompany.company.clear();
    m_sessionText = SessionDescription(withoutCompany);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HostStatus"));
    statusBar()->addWidget(m_status, 1);
    ShowCompany(session.company);
}

QString HostWindow::StatusText() const {
    return m_status->text();
}

void HostWindow::ShowCompany(const QString& company) {
    m_status->setText(company.isEmpty()
                          ? m_sessionText
                          : m_sessionText + QStringLiteral("  ·  Empresa %1").arg(company));
}

void HostWindow::closeEvent(QCloseEvent* event) {
    if (!RunningStopButton()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The run lets window messages through, this one among them: closing now would leave it
    // writing unseen. It waits while the question is open.
    event->ignore();
    if (m_closeAfterRun)
        return;
    const int answer = vcl::Dialogs().MessageBox(CloseDuringRunQuestion(), HostTitle(),
                                                 vcl::MB_YESNO | vcl::MB_ICONQUESTION);
    QAbstractButton* stop = RunningStopButton();
    if (answer != vcl::IDYES || !stop)
        return;
    m_closeAfterRun = true;
    stop->click();
}

void HostWindow::Embed(QWidget* form) {
    m_caption->setText(form->windowTitle());
    if (auto* accept = form->findChild<QAbstractButton*>(names::Accept())) {
        // Connected after the module's own handler: this runs once the run has ended.
        connect(accept, &QAbstractButton::clicked, this, [this] {
            if (m_closeAfterRun)
                QTimer::singleShot(0, this, &QWidget::close);
        });
    }
    m_area->Embed(form);
    if (auto* companies = form->findChild<QComboBox*>(QStringLiteral("cmbEmpresa"))) {
        auto follow = [this, companies] { ShowCompany(companies->currentText()); };
        connect(companies, &QComboBox::currentIndexChanged, this, follow);
        follow();
    }
    QWidget* central = m_scroll->widget();
    central->setMinimumSize(central->sizeHint());
    // The form's own size, or the screen's room when the screen is smaller.
    QSize size = sizeHint();
    size = size.expandedTo(central->sizeHint() + QSize(0, menuBar()->sizeHint().height() +
                                                              statusBar()->sizeHint().height()));
    if (const QScreen* screen =
            this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const QSize frame = frameGeometry().size() - geometry().size();
        size = size.boundedTo(room.size() - frame);
    }
    resize(size);
}

} // namespace hosts
