#pragma once
// The Veltra window: the module's main form as its central part, under a strip with the form's
// caption, and the session in the status bar.
#include <QMainWindow>

class QLabel;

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

private:
    ModuleArea* m_area;
    QLabel* m_caption;
};

// "SQLite: payroll.sqlite", "PostgreSQL: nomina on db:5432 as contab", plus the company.
QString SessionDescription(const SessionOptions& session);

} // namespace hosts
