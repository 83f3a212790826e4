#pragma once
// Every dialog that asks the person something goes through one process-wide service: the save
// dialog, message boxes, the standard error box, the date picker's calendar, and the moment a
// modal form has been shown. The default service shows Qt's own dialogs; tests and the batch host
// install a scripted one.
#include "rtl/DateTime.h"

#include <QString>
#include <memory>
#include <optional>

namespace vcl {

class TForm;

// Message box flags: one button set plus one icon; and the results.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ABORTRETRYIGNORE = 0x02;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_YESNO = 0x04;
constexpr int MB_RETRYCANCEL = 0x05;
constexpr int MB_BUTTONMASK = 0x0F;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer a box gives when the person just confirms it: its first button.
int DefaultMessageBoxResult(int flags);

// What a save dialog is asked with. Filter in the toolkit's form, pairs of description and
// patterns: "Archivo separado por comas (*.csv)|*.csv".
struct TSaveFileRequest {
    QString Title;
    QString Filter;
    QString DefaultExt;
    QString FileName;   // initial name
    QString InitialDir; // may be empty
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The chosen name, or nothing when the person cancels.
    virtual std::optional<QString> SaveFile(const TSaveFileRequest& request) = 0;
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    // The standard error box: the error's message, captioned with the application's title.
    virtual void ErrorBox(const QString& text, const QString& caption) = 0;
    // The date picker's calendar: the chosen date, or nothing when the person cancels.
    virtual std::optional<rtl::TDateTime> PickDate(rtl::TDateTime initial) = 0;
    // A modal form is on screen and its modal loop is about to run (again, after its close
    // was refused).
    virtual void ModalFormShown(TForm& form) = 0;
};

// The service in force; Qt's dialogs until another is installed.
IDialogs& Dialogs();
// Installs a service for the whole process; nullptr restores Qt's dialogs.
void SetDialogs(std::shared_ptr<IDialogs> dialogs);

// Installs a service for one scope and puts back the previous one.
class TDialogsScope {
public:
    explicit TDialogsScope(std::shared_ptr<IDialogs> dialogs);
    ~TDialogsScope();
    TDialogsScope(const TDialogsScope&) = delete;
    TDialogsScope& operator=(const TDialogsScope&) = delete;

private:
    std::shared_ptr<IDialogs> m_previous;
};

// The toolkit's filter text as Qt's name filters ("A (*.csv);;B (*.txt)").
QString QtNameFilters(const QString& filter);

} // namespace vcl
