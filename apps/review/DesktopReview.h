#pragma once
// veltra-host's part in the verification and the history: after each run of the main window that
// saved its files, the files are verified and the run recorded, and the "Verificación" window
// shows the result; a click on the status panel's result opens it again, and the menu Archivo
// opens the "Historial".
#include "ReviewWindows.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QMainWindow;
class QWidget;

namespace hosts {

class DesktopReview : public QObject {
    Q_OBJECT
public:
    // database: the session's (DatabaseOf), recorded with each run and compared with.
    DesktopReview(QMainWindow& window, QWidget& form, QString database);

    // The last run's review, for tests and the screenshots.
    const std::optional<RunReview>& Last() const { return m_last; }
    VerificationWindow* Verification() const { return m_verification; }
    HistoryWindow* History() const { return m_history; }

    // Verifies and records the run that has just ended, if it saved files.
    void RunEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVerification();
    void ShowHistory();
    // The verification's count beside the run's own figures in the status panel.
    void ShowOnPanel(const hosts::Verification& v);

    QWidget& m_form;
    QString m_database;
    QPointer<QWidget> m_result;
    VerificationWindow* m_verification;
    HistoryWindow* m_history;
    std::optional<RunReview> m_last;
    RunRecord m_run; // the keys as the accept button was pressed
    long long m_replacedBefore = 0;
    QString m_lastIdentity; // of the files last verified: a refused accept verifies nothing again
};

} // namespace hosts
