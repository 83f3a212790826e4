#pragma once
// CNmIRbto.odvl loaded as a host loads it (the hosts' module session: dlopen and its twelve
// entries), with a session that points at a test database, the scripted dialogs installed so no
// person is needed, and the main window driven by the batch host's own driver.
#include "FormDriver.h"
#include "ModuleSession.h"
#include "nmirbto/CNmIRbtoApi.h"
#include "support/TestDatabase.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace testenv {

struct Session {
    QString protocol;
    QString alias;
    QString server;
    QString user;
    QString password;
    QString company;
    QString params;
    QString versionDate = QStringLiteral("7.2;2020-11-05");
};

Session SqliteSession(const QString& file, int company = 1);
Session PgSession(const testdb::PgDatabase& db, int company = 1);

// The component that holds the focus, by its name (a radio button answers for its group);
// "<nada>" when nothing named has it.
QString FocusedComponent();

class ModuleHost {
public:
    ModuleHost();  // loads the library (not the session)
    ~ModuleHost(); // unloads the session if loaded, then the library

    const nmirbto::Entries& Entries() const { return m_module.Entries(); }
    vcl::ScriptedDialogs& Dialogs() const { return *m_dialogs; }
    // The hosts' hold of the library, for a host window of a test's own.
    hosts::ModuleSession& Module() { return m_module; }
    // The texts of every message box (not error box) of the test so far.
    QStringList Messages() const;

    // VOpLoadDllW with the session (the handle as the module gives it, also none); the main
    // form's widget.
    QWidget* Load(const Session& session);
    void Unload();
    QWidget* MainForm() const { return m_mainForm; }

    // The main form shown in a window of its own, active, so focus moves as for a person.
    void ShowMainForm();
    // The window's actions, through the driver (a window that does not offer the control raises
    // hosts::DriveError, which fails the test).
    void ChooseReport(int index);
    void Type(const QString& editName, const QString& text);
    void LeaveFocus();
    // Clicks the query-by-example button; the editor is accepted with the given conditions,
    // each "COLUMN OPERATOR-CAPTION VALUE" given as {column, operator caption, value}.
    struct Condition {
        QString column;
        QString op;
        QString value;
    };
    void OpenPreview(const QList<Condition>& conditions = {});
    // Closes the main form's connection to the application server, as a lost server does; the
    // next request connects again.
    void DropConnection();
    // Gives the activation back to the main window after a modal window.
    void Reactivate();
    // Clicks the accept button; the save dialog answers name (empty: cancel).
    void Accept(const QString& saveAs);

    // A component of the main form (or of any top-level window) by its name.
    template <class T> T* Find(const QString& name) const {
        if (m_mainForm)
            if (T* found = m_mainForm->findChild<T*>(name))
                return found;
        return FindTopLevel<T>(name);
    }
    template <class T> static T* FindTopLevel(const QString& name);

private:
    hosts::FormDriver& Driver();

    hosts::ModuleSession m_module;
    std::shared_ptr<vcl::ScriptedDialogs> m_dialogs;
    std::unique_ptr<vcl::TDialogsScope> m_scope;
    QWidget* m_mainForm = nullptr;
    std::optional<hosts::FormDriver> m_driver;
    std::unique_ptr<QWidget> m_window;
};

template <class T> T* ModuleHost::FindTopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            if (T* self = qobject_cast<T*>(w))
                return self;
        if (T* found = w->findChild<T*>(name))
            return found;
    }
    return nullptr;
}

} // namespace testenv
