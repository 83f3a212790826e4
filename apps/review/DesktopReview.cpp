/*
 * Hooks the review of a finished run into the main window. Pressing the accept button takes a
 * snapshot of the form's keys and of the replaced-character counter; the click that follows leads
 * to RunEnded, which asks the form whether it wrote its files, skips files already reviewed and
 * passes the others to ReviewRun. The result stays in m_last, from which the status panel, the
 * verification window and a click on the panel's result take what they show. Both windows are made
 * once, with the main window as parent, and are filled again at each use.
 */
#include "DesktopReview.h"

#include "ControlNames.h"

#include "rtl/Decimal.h"
#include "rtl/TextFile.h"
#include "veltra/FrmFormaProcesos.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>

namespace hosts {

namespace {

// What tells one saved file from another: a new save replaces the file by a rename.
QString Identity(const QString& path) {
    // Two saves with the same name and size are told apart by their times: /a/b.txt of 120 bytes
    // gives "/a/b.txt|120|modified|born", both times in milliseconds, and RunEnded compares that
    // text as a whole.
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.birthTime().toMSecsSinceEpoch());
}

} // namespace

DesktopReview::DesktopReview(QMainWindow& window, QWidget& form, QString database)
    : QObject(&window), m_form(form), m_database(std::move(database)),
      m_verification(new VerificationWindow(&window)), m_history(new HistoryWindow(&window)) {
    if (QMenu* file = window.menuBar()->findChild<QMenu*>()) {
        // The new entries go before the menu's first action. On an empty menu value(0) gives null,
        // and insertAction then appends.
        QAction* quit = file->actions().value(0);
        auto* verification =
            new QAction(QStringLiteral("&Verificación de la última corrida"), file);
        auto* history = new QAction(QStringLiteral("&Historial"), file);
        file->insertAction(quit, verification);
        file->insertAction(quit, history);
        file->insertSeparator(quit);
        connect(verification, &QAction::triggered, this, &DesktopReview::ShowVerification);
        connect(history, &QAction::triggered, this, &DesktopReview::ShowHistory);
    }
    if (auto* accept = form.findChild<QAbstractButton*>(names::Accept())) {
        // Connected after the module's own handler: this runs once the run has ended.
        connect(accept, &QAbstractButton::pressed, this, [this] {
            // pressed comes before clicked, so these are the counter and the keys as they stood
            // before the run. RunEnded subtracts the counter: 3 before and 5 after means this run
            // replaced 2.
            m_replacedBefore = rtl::ReplacedCharacters();
            m_run = FormRun(m_form);
        });
        connect(accept, &QAbstractButton::clicked, this, &DesktopReview::RunEnded);
    }
    m_result = form.findChild<QWidget*>(names::Result());
    if (m_result) {
        // The filter gives a plain widget a click: eventFilter below receives its mouse release.
        m_result->installEventFilter(this);
        m_result->setCursor(Qt::PointingHandCursor);
    }
}

// The save notes are taken ahead of the early returns, so they are shown even when there is
// nothing to verify.
void DesktopReview::RunEnded() {
    // A pair that an interrupted run had left half-way, put right by this run's save.
    const QStringList notes = rtl::TakeSaveNotes();
    if (!notes.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Guardado"),
                                    notes.join(u'\n'), QMessageBox::Ok, m_form.window());
        box->setObjectName(QStringLiteral("GuardadoRecuperado"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    const QString chosen = FormChosenFile(m_form);
    if (!FormWrote(m_form, chosen))
        return;
    const bool journal = FormIsJournal(m_form);
    // A journal is two files, so a change in either one makes a new identity.
    const QString identity =
        Identity(chosen) + (journal ? u'|' + Identity(HeaderFileOf(chosen)) : QString());
    if (identity == m_lastIdentity)
        return;
    m_lastIdentity = identity;
    // m_run is empty when this is called with no press before it; the keys are then read from the
    // form as it stands.
    RunRecord run = m_run.report.isEmpty() ? FormRun(m_form) : m_run;
    run.host = QStringLiteral("veltra-host");
    run.database = m_database;
    m_last = ReviewRun(run, chosen, journal, rtl::AmountDecimals(),
                       rtl::ReplacedCharacters() - m_replacedBefore, RunHistory());
    // Cleared so that a later call without a press does not record these keys again.
    m_run = {};
    ShowOnPanel(m_last->verification);
    // Opened by itself only when there is something to read in it.
    if (!m_last->verification.findings.isEmpty() || !m_last->overlap.isEmpty())
        ShowVerification();
    if (!m_last->overlap.isEmpty()) {
        // Not modal: the person reads it beside the verification.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Historial"),
                                    m_last->overlap, QMessageBox::Ok, m_verification);
        box->setObjectName(QStringLiteral("AvisoDuplicado"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void DesktopReview::ShowOnPanel(const hosts::Verification& v) {
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(&m_form);
    if (!base)
        return;
    // At most one line is added: 2 errors and 5 warnings give only "2 errores de verificación".
    // Findings of neither severity add nothing, because the last message needs an empty list.
    if (const long long errors = v.Count(Severity::Rejects); errors > 0)
        base->AnadirAlResultado(QStringLiteral("%1 %2").arg(errors).arg(
                                    errors == 1 ? QStringLiteral("error de verificación")
                                                : QStringLiteral("errores de verificación")),
                                true);
    else if (const long long warnings = v.Count(Severity::Warning); warnings > 0)
        base->AnadirAlResultado(QStringLiteral("%1 %2").arg(warnings).arg(
                                    warnings == 1 ? QStringLiteral("aviso de verificación")
                                                  : QStringLiteral("avisos de verificación")),
                                false);
    else if (v.findings.isEmpty())
        base->AnadirAlResultado(QStringLiteral("Verificación: sin hallazgos"), false);
}

// The event goes on to the base class in any case, so the widget still gets its click. The type is
// tested before the cast, which holds only for a mouse event, and without m_last a click opens
// nothing.
bool DesktopReview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_result && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_last)
        ShowVerification();
    return QObject::eventFilter(watched, event);
}

void DesktopReview::ShowVerification() {
    if (!m_last) {
        QMessageBox::information(m_verification->parentWidget(), QStringLiteral("Verificación"),
                                 QStringLiteral("Aún no hay una corrida que haya escrito "
                                                "archivos en esta sesión."));
        return;
    }
    // Show fills the widgets; the lower-case show makes the window visible, and raise brings it
    // forward if it was already open behind another.
    m_verification->Show(*m_last);
    m_verification->show();
    m_verification->raise();
}

void DesktopReview::ShowHistory() {
    // Read again at each opening, since runs may have been added in the meantime.
    m_history->Reload();
    m_history->show();
    m_history->raise();
}

} // namespace hosts
