/*
 * Answers requests for dialogs through one replaceable service, with Qt's own dialogs as the
 * fallback. Dialogs() looks up the installed service on each call, SetDialogs replaces it, and
 * TDialogsScope saves and restores it, so nested scopes must end in reverse order. The Qt service
 * translates requests and flags into Qt's terms, blocks in exec until the dialog closes, and
 * translates the outcome back. Dialogs() hands out a plain reference that does not keep an
 * installed service alive, so ask again after a SetDialogs rather than storing it.
 */
#include "vcl/Dialogs.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace vcl {

int DefaultMessageBoxResult(int flags) {
    // The mask drops the icon bits: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 0x04 and
    // gives IDYES.
    switch (flags & MB_BUTTONMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

QString QtNameFilters(const QString& filter) {
    // "Datos|*.csv;*.txt" becomes "Datos (*.csv *.txt)", since Qt separates patterns by spaces. A
    // last part without a partner is dropped, and an empty filter splits into one part and so
    // gives an empty string.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the parentheses; a description that already shows them
        // stands as it is.
        if (description.contains(u'(') && description.endsWith(u')'))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

rtl::TDateTime FromQDate(const QDate& d) {
    return rtl::EncodeDate(d.year(), d.month(), d.day());
}

QDate ToQDate(rtl::TDateTime value) {
    // Year, month and day are all that crosses between the two date types, so a date from PickDate
    // does not keep the time of day of the initial value.
    uint16_t y = 0, m = 0, d = 0;
    rtl::DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

// Qt's own dialogs: what a person at the desktop sees.
class TQtDialogs final : public IDialogs {
public:
    std::optional<QString> SaveFile(const TSaveFileRequest& request) override {
        QFileDialog dlg(nullptr, request.Title, request.InitialDir);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The runs replace a file of the chosen name; the guide says so, and Qt must not ask.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        const QString filters = QtNameFilters(request.Filter);
        if (!filters.isEmpty())
            dlg.setNameFilters(filters.split(QStringLiteral(";;")));
        QString ext = request.DefaultExt;
        // ".csv" and "csv" give the same suffix, which Qt adds to a typed name that has no
        // extension.
        if (ext.startsWith(u'.'))
            ext.remove(0, 1);
        dlg.setDefaultSuffix(ext);
        if (!request.FileName.isEmpty())
            dlg.selectFile(request.FileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    }

    int MessageBox(const QString& text, const QString& caption, int flags) override {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // MB_YESNO with MB_ICONQUESTION, 0x24, leaves 0x20 here and 0x04 in the button switch
        // below. Icon bits that match no case show no icon.
        switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        }
        QMessageBox::StandardButtons buttons;
        switch (flags & MB_BUTTONMASK) {
        case MB_OKCANCEL:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case MB_YESNOCANCEL:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case MB_YESNO:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case MB_RETRYCANCEL:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        // MB_OK comes here, as does a button value outside the known sets, in step with the
        // default of DefaultMessageBoxResult.
        default:
            buttons = QMessageBox::Ok;
        }
        QMessageBox box(icon, caption, text, buttons);
        // Qt's button values are not the ID constants callers compare with, so they are mapped one
        // by one.
        switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            // Closed without a button: the box's cancel, or its only button.
            return (buttons & QMessageBox::Cancel) ? IDCANCEL : DefaultMessageBoxResult(flags);
        }
    }

    void ErrorBox(const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
        box.exec();
    }

    std::optional<rtl::TDateTime> PickDate(rtl::TDateTime initial) override {
        QDialog dlg;
        dlg.setWindowTitle(QStringLiteral("Calendario"));
        // The dialog owns the calendar and deletes it on return, so the chosen date has to be read
        // while dlg is still in scope.
        auto* calendar = new QCalendarWidget(&dlg);
        calendar->setObjectName(QStringLiteral("Calendario"));
        // Month and day names in Spanish whatever the locale, as every other text.
        calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
        calendar->setSelectedDate(ToQDate(initial));
        // A year typed in the calendar's year field, or a month chosen from its menu, only turns
        // the page; the day follows it, so that Enter takes the date the page shows.
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar,
                         [calendar](int year, int month) {
                             const QDate selected = calendar->selectedDate();
                             // When a newly selected day turned the page, the selection already
                             // lies in the month shown and must stand. The same test ends the
                             // round if the setSelectedDate below reports a page change.
                             if (selected.year() == year && selected.month() == month)
                                 return;
                             // From 31 January 2023 to February the day becomes min(31, 28) = 28;
                             // unclamped, the date would be invalid. Going on to March keeps 28,
                             // as the earlier 31 is not remembered.
                             const int day =
                                 std::min(selected.day(), QDate(year, month, 1).daysInMonth());
                             calendar->setSelectedDate(QDate(year, month, day));
                         });
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        auto* layout = new QVBoxLayout(&dlg);
        layout->addWidget(calendar);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        // Enter or a double click on a day closes the dialog just as the OK button does.
        QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return FromQDate(calendar->selectedDate());
    }

    // Nothing to do here, as the person at the screen works the form.
    void ModalFormShown(TForm&) override {}
};

// A static inside a function is built on first use, so a service can be installed even while other
// globals are being initialised. It is returned by reference so that SetDialogs can assign to it.
std::shared_ptr<IDialogs>& Installed() {
    static std::shared_ptr<IDialogs> installed;
    return installed;
}

} // namespace

IDialogs& Dialogs() {
    // Built on the first call even if another service is installed, and kept until the process
    // ends, so there is a fallback whenever the installed pointer is null.
    static TQtDialogs qtDialogs;
    if (auto& d = Installed())
        return *d;
    return qtDialogs;
}

void SetDialogs(std::shared_ptr<IDialogs> dialogs) {
    Installed() = std::move(dialogs);
}

// The initialiser copies the current service before the body replaces it; that copy also keeps the
// outer service alive during the scope.
TDialogsScope::TDialogsScope(std::shared_ptr<IDialogs> dialogs) : m_previous(Installed()) {
    SetDialogs(std::move(dialogs));
}

TDialogsScope::~TDialogsScope() {
    // A null m_previous means none was installed before, and putting it back brings Qt's dialogs
    // into force again.
    SetDialogs(std::move(m_previous));
}

} // namespace vcl
