#pragma once
// The Veltra window: the module's main form as its central part, under a strip with the form's
// caption, and the session with the company chosen in the form in the status bar. On a screen
// smaller than the form the window fits the screen and scrolls.
#include <QMainWindow>

class QLabel;
class QScrollArea;

namespace hosts {

class ModuleArea;
class ModuleSession;
struct SessionOptions;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(ModuleSession& module, const SessionOptions& session, QWidget* parent = nullptr);

    // Embeds the main form and sizes the window to it.
    void Embed(QWidget* form);

    ModuleArea* Area() const { return m_area; }
    // The status bar's text: the session and the company now chosen.
    QString StatusText() const;

protected:
    // During a run the close button, Alt+F4 and Archivo > Salir ask first; Sí stops the run as
    // its "Detener Proceso" does, and the window closes once the run has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCompany(const QString& company);

    ModuleArea* m_area;
    QLabel* m_caption;
    QLabel* m_status;
    QScrollArea* m_scroll;
    QString m_sessionText;
    bool m_closeAfterRun = false; // the person chose to stop and leave
};

// The question asked when the window is closed during a run.
QString CloseDuringRunQuestion();

// The window's title, the program's name as its desktop entry gives it.
QString HostTitle();

// "SQLite: nomina.sqlite", "PostgreSQL: nomina en db:5432 (contab)", plus the company.
QString SessionDescription(const SessionOptions& session);

} // namespace hosts
