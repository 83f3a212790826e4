#include "HostWindow.h"

#include "CommandLine.h"
#include "ModuleArea.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace hosts {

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
    setWindowTitle(QStringLiteral("Veltra"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    QAction* quit = file->addAction(QStringLiteral("&Salir"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(central);
    m_caption->setObjectName(QStringLiteral("HostCaption"));
    m_caption->setContentsMargins(8, 4, 8, 4);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setAutoFillBackground(true);
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    pal.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(pal);
    layout->addWidget(m_caption);
    m_area = new ModuleArea(module, central);
    layout->addWidget(m_area, 1);
    setCentralWidget(central);
    statusBar()->showMessage(SessionDescription(session));
}

void HostWindow::Embed(QWidget* form) {
    m_caption->setText(form->windowTitle());
    m_area->Embed(form);
    // The form's own size, whatever the screen; adjustSize would cap it at part of the screen.
    resize(sizeHint());
}

} // namespace hosts
