#include "FormDriver.h"

#include "ControlNames.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "vcl/Buttons.h"
#include "vcl/ComboBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/RadioGroup.h"
#include "vcl/SaveDialog.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <optional>

namespace hosts {

namespace {

// The key code that types c, as a keyboard would report it.
int KeyFor(QChar c) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
        return c.toUpper().unicode();
    return Qt::Key_unknown;
}

void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

int BoxCount(const vcl::ScriptedDialogs& dialogs) {
    return int(dialogs.MessageBoxes().size() + dialogs.ErrorTexts().size());
}

// Gives the control the focus as a click would. The exit check of the control left may keep the
// focus where it was and say so in its error box; the keys then still go to the control named,
// and the box stops the batch host's run at that step.
void Focus(QWidget* w, const vcl::ScriptedDialogs& dialogs) {
    const auto refused = [w] {
        return DriveError(
            QStringLiteral("%1 no recibe el foco (¿deshabilitado u oculto?)").arg(w->objectName()),
            1);
    };
    if (!w->isEnabled() || !w->isVisible())
        throw refused();
    if (QWidget* window = w->window(); !window->isActiveWindow())
        QApplication::setActiveWindow(window);
    const int boxes = BoxCount(dialogs);
    w->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (!w->hasFocus() && BoxCount(dialogs) == boxes)
        throw refused();
}

// Tab moves on to the next control; the exit handler of the one left runs now.
void Leave(QWidget* w) {
    if (w->hasFocus())
        SendKey(w, Qt::Key_Tab, QStringLiteral("\t"));
    QCoreApplication::processEvents();
}

// What a pick from the list does: the index, then the list's own signal.
void Pick(vcl::TComboBox* list, int index) {
    if (list->currentIndex() == index)
        return;
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

FormDriver::FormDriver(QWidget& form, vcl::ScriptedDialogs& dialogs)
    : m_form(form), m_dialogs(dialogs) {}

template <class T> T* FormDriver::Find(const QString& name) const {
    T* control = m_form.findChild<T*>(name);
    if (!control)
        throw DriveError(QStringLiteral("la ventana principal no tiene %1").arg(name), 1);
    return control;
}

void FormDriver::TypeInto(vcl::TEdit* edit, const QString& text) {
    Focus(edit, m_dialogs);
    if (edit->isReadOnly())
        throw DriveError(QStringLiteral("%1 es de solo lectura").arg(edit->objectName()), 1);
    // The person selects what the edit holds, so that the first key replaces it.
    edit->selectAll();
    if (text.isEmpty())
        SendKey(edit, Qt::Key_Delete, QString());
    for (QChar c : text)
        SendKey(edit, KeyFor(c), QString(c));
}

void FormDriver::ChooseReport(int index) {
    auto* group = Find<vcl::TRadioGroup>(names::ReportType());
    QRadioButton* item = group->Button(index);
    if (!item)
        throw DriveError(
            QStringLiteral("%1 no tiene la opción %2").arg(names::ReportType()).arg(index), 1);
    // The click runs RdgTipRepoClick through the toolkit's guard.
    item->click();
}

void FormDriver::ChooseReport(const QString& caption) {
    auto* group = Find<vcl::TRadioGroup>(names::ReportType());
    const int index = int(group->Items().indexOf(caption));
    if (index < 0)
        throw DriveError(
            QStringLiteral("%1 no tiene la opción \"%2\"").arg(names::ReportType(), caption), 1);
    ChooseReport(index);
    if (group->ItemIndex() != index)
        throw DriveError(
            QStringLiteral("%1 no deja elegir \"%2\"").arg(names::ReportType(), caption), 1);
}

void FormDriver::Type(const QString& editName, const QString& text) {
    TypeInto(Find<vcl::TEdit>(editName), text);
}

void FormDriver::LeaveFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == &m_form || m_form.isAncestorOf(focused)))
        Leave(focused);
}

void FormDriver::TypeDate(const QString& editName, const QDate& date) {
    auto* edit = Find<vcl::TEdit>(editName);
    TypeInto(edit, rtl::DateToStr(rtl::EncodeDate(date.year(), date.month(), date.day())));
    Leave(edit);
}

void FormDriver::TypePrototype(const QString& code) {
    auto* edit = Find<vcl::TEdit>(names::Prototype());
    TypeInto(edit, code);
    Leave(edit);
}

void FormDriver::FillEditor(vcl::TForm& editor, const QList<QbeFilter>& filters) {
    // The editor has a row per field of the preview, named after the field's column.
    const QString prefix = veltra::qbe::OperatorComboPrefix();
    QStringList columns;
    for (const auto* op : editor.findChildren<vcl::TComboBox*>())
        if (op->objectName().startsWith(prefix))
            columns << op->objectName().mid(prefix.size());
    auto row = [&](const QString& column) {
        auto* op = editor.findChild<vcl::TComboBox*>(veltra::qbe::OperatorComboName(column));
        auto* value = editor.findChild<vcl::TEdit*>(veltra::qbe::ValueEditName(column));
        if (!op || !value)
            throw DriveError(
                QStringLiteral("el editor de condiciones no tiene fila para %1").arg(column), 1);
        return std::pair{op, value};
    };

    QList<std::pair<QString, const QbeFilter*>> given;
    for (const QbeFilter& f : filters) {
        QString column;
        for (const QString& c : columns)
            if (c.compare(f.column, Qt::CaseInsensitive) == 0)
                column = c;
        if (column.isEmpty())
            throw DriveError(QStringLiteral("--filter: la vista previa no tiene la columna %1; "
                                            "sus columnas son %2")
                                 .arg(f.column, columns.join(QStringLiteral(", "))),
                             2);
        given.append({column, &f});
    }
    // The editor offers the last accepted conditions again: a row without a filter is emptied.
    for (const QString& column : columns) {
        if (std::any_of(given.begin(), given.end(),
                        [&](const auto& g) { return g.first == column; }))
            continue;
        auto [op, value] = row(column);
        Pick(op, 0);
        if (!value->Text().isEmpty()) {
            TypeInto(value, QString());
            Leave(value);
        }
    }
    for (const auto& [column, filter] : given) {
        auto [op, value] = row(column);
        const QString caption = veltra::qbe::OperatorCaptions().at(int(filter->op));
        const int index = int(op->Items().indexOf(caption));
        if (index < 0)
            throw DriveError(QStringLiteral("--filter: el operador '%1' no se aplica a %2 (el "
                                            "editor ofrece %3)")
                                 .arg(FilterOperatorTokens().at(int(filter->op)), column,
                                      op->Items().join(QStringLiteral(", "))),
                             2);
        Pick(op, index);
        const QString text = filter->op == FilterOperator::Empty ? QString() : filter->value;
        if (text != value->Text()) {
            TypeInto(value, text);
            Leave(value);
        }
    }
    auto* accept = editor.findChild<vcl::TButton*>(veltra::qbe::AcceptButtonName());
    if (!accept)
        throw DriveError(QStringLiteral("el editor de condiciones no tiene %1")
                             .arg(veltra::qbe::AcceptButtonName()),
                         1);
    // A value the editor refuses is reported in a message box and the editor stays open.
    const int boxes = BoxCount(m_dialogs);
    if (MessagesAreErrors)
        MessagesAreErrors(true);
    accept->click();
    if (MessagesAreErrors)
        MessagesAreErrors(false);
    if (editor.IsModal() && editor.ModalResult() == vcl::mrNone) {
        editor.SetModalResult(vcl::mrCancel);
        if (BoxCount(m_dialogs) == boxes)
            throw DriveError(QStringLiteral("el editor de condiciones no aceptó los filtros"), 1);
    }
}

void FormDriver::OpenPreview(const QList<QbeFilter>& filters) {
    auto* qbe = Find<vcl::TSpeedButton>(names::Query());
    if (!qbe->isEnabled())
        throw DriveError(QStringLiteral("%1 está deshabilitado").arg(names::Query()), 1);
    std::optional<DriveError> failure;
    m_dialogs.QueueModalScript([&](vcl::TForm& editor) {
        try {
            FillEditor(editor, filters);
        } catch (const DriveError& e) {
            if (MessagesAreErrors)
                MessagesAreErrors(false);
            failure = e;
            editor.SetModalResult(vcl::mrCancel);
        }
    });
    // A click as the person makes it: the button's signals, then its handler in the toolkit's
    // guard.
    qbe->click();
    Reactivate();
    if (failure)
        throw *failure;
}

void FormDriver::Accept(const QString& fileName) {
    auto* accept = Find<vcl::TButton>(names::Accept());
    if (!accept->isEnabled())
        throw DriveError(QStringLiteral("%1 está deshabilitado").arg(names::Accept()), 1);
    if (fileName.isEmpty())
        m_dialogs.QueueSaveCancel();
    else
        m_dialogs.QueueSaveName(fileName);
    // Pressed and clicked reach who listens (the desktop host's review of the run).
    accept->click();
}

void FormDriver::Reactivate() {
    // A modal window that closed hands the activation back only through the event loop.
    QCoreApplication::processEvents();
    QWidget* window = m_form.window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

QString FormDriver::SavedFileName(const QString& asked) const {
    if (auto* dialog = m_form.findChild<vcl::TSaveDialog*>(names::SaveDialog()))
        if (!dialog->FileName().isEmpty())
            return dialog->FileName();
    return vcl::WithDefaultExt(asked, QStringLiteral(".csv"));
}

QString FormDriver::RecordCountText() const {
    auto* label = m_form.findChild<vcl::TLabel*>(names::RecordCount());
    return label ? label->Caption() : QString();
}

} // namespace hosts
