#pragma once
// Drives the module's main window as a person would: finds its controls by their component
// names, chooses the report type, types into the edits key by key (so the key filters and change
// handlers run) and moves the focus on (so the exit handlers run), fills the query-by-example's
// condition editor inside its modal loop, and presses accept. The batch host runs its interface
// with it and the end-to-end tests drive the window with it. What the module raises on the way
// shows in the dialogs service's boxes; the driver's own failures are DriveError.
#include "QbeFilter.h"

#include "rtl/Errors.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vcl {
class ScriptedDialogs;
class TEdit;
class TForm;
} // namespace vcl

namespace hosts {

// The window is not what the command line expects; status 2 when the command line asked for
// something the window does not offer (a column, an operator), 1 otherwise.
class DriveError : public rtl::Exception {
public:
    DriveError(QString message, int status)
        : rtl::Exception(std::move(message)), m_status(status) {}
    int Status() const noexcept { return m_status; }

private:
    int m_status;
};

class FormDriver {
public:
    // dialogs: the scripted service installed for the process, which answers the save dialog and
    // runs the condition editor's script.
    FormDriver(QWidget& form, vcl::ScriptedDialogs& dialogs);

    // Runs with true while the condition editor's Aceptar runs and with false after it: a message
    // box then is the editor refusing a value (the batch host prints it as an error).
    std::function<void(bool)> MessagesAreErrors;

    // Clicks RdgTipRepo's item of that index or caption.
    void ChooseReport(int index);
    void ChooseReport(const QString& caption);
    // Focuses the edit, selects what it holds and types the text key by key (an empty text
    // deletes it); the focus stays in the edit.
    void Type(const QString& editName, const QString& text);
    // Tab out of the focused control, so that an edit's exit handler runs.
    void LeaveFocus();
    // The date in the process's short date format, typed into EdtFecInic or EdtFecFina, then Tab.
    void TypeDate(const QString& editName, const QDate& date);
    // EdtCodProt, then Tab.
    void TypePrototype(const QString& code);
    // Clicks VLDBQbe1 and, inside the editor's modal loop, enters one row per filter (the rows of
    // other columns emptied, as the editor offers the last conditions again) and accepts; the
    // main window is active again afterwards.
    void OpenPreview(const QList<QbeFilter>& filters);
    // Queues the file name for the save dialog (empty: the person cancels it) and clicks
    // BitBtnAcepta.
    void Accept(const QString& fileName);
    // Gives the activation back to the main window after a modal window.
    void Reactivate();

    // The name the save dialog gave the run (with the default extension when it had none).
    QString SavedFileName(const QString& asked) const;
    // LblNroRegistros's caption.
    QString RecordCountText() const;

private:
    template <class T> T* Find(const QString& name) const;
    void TypeInto(vcl::TEdit* edit, const QString& text);
    void FillEditor(vcl::TForm& editor, const QList<QbeFilter>& filters);

    QWidget& m_form;
    vcl::ScriptedDialogs& m_dialogs;
};

} // namespace hosts
