#pragma once
// Drives the module's main window as a person would: finds its controls by their component
// names, chooses the report type, types into the edits key by key (so the key filters and change
// handlers run) and moves the focus on (so the exit handlers run), fills the query-by-example's
// condition editor inside its modal loop, and presses accept. What the module raises on the way
// shows in the dialogs service's error box; the driver's own failures are DriveError.
#include "QbeFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <exception>
#include <string>

class QWidget;

namespace vcl {
class TEdit;
}

namespace hosts {

class ConsoleDialogs;

// The window is not what the command line expects; status 2 when the command line asked for
// something the window does not offer (a column, an operator), 1 otherwise.
class DriveError : public std::exception {
public:
    DriveError(QString message, int status)
        : m_message(std::move(message)), m_status(status), m_utf8(m_message.toStdString()) {}
    const QString& Message() const noexcept { return m_message; }
    int Status() const noexcept { return m_status; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    int m_status;
    std::string m_utf8;
};

class FormDriver {
public:
    FormDriver(QWidget& form, ConsoleDialogs& console);

    // RdgTipRepo's item of that caption.
    void ChooseReport(const QString& caption);
    // The date in the process's short date format, typed into EdtFecInic or EdtFecFina.
    void TypeDate(const QString& editName, const QDate& date);
    void TypePrototype(const QString& code);
    // Clicks VLDBQbe1 and, inside the editor's modal loop, enters one row per filter and accepts.
    void OpenPreview(const QList<QbeFilter>& filters);
    // Queues the file name for the save dialog and clicks BitBtnAcepta.
    void Accept(const QString& fileName);

    // The name the save dialog gave the run (with the default extension when it had none).
    QString SavedFileName(const QString& asked) const;
    // LblNroRegistros's caption.
    QString RecordCountText() const;

private:
    template <class T> T* Find(const QString& name) const;
    void TypeInto(vcl::TEdit* edit, const QString& text);

    QWidget& m_form;
    ConsoleDialogs& m_console;
};

} // namespace hosts
