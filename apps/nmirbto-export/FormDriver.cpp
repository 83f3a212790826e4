/*
 * Works the main window through events and clicks on controls looked up by object name, so the
 * module's own handlers do the work. Each public step resolves its control first and throws
 * DriveError when it is absent, disabled or lacks the asked choice. Typing goes through TypeInto,
 * which takes the focus, sends the keys and leaves with Tab. The condition editor and the save
 * dialog open while a click is still running, so their answers are queued on the scripted dialogs
 * before that click.
 */
#include "FormDriver.h"

#include "ConsoleDialogs.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "vcl/Buttons.h"
#include "vcl/ComboBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Guard.h"
#include "vcl/Label.h"
#include "vcl/RadioGroup.h"
#include "vcl/SaveDialog.h"
#include "veltra/QbeCondition.h"
#include "veltra/QbeEditor.h"
#include "veltra/VLDBQbe.h"

#include <QApplication>
#include <QKeyEvent>
#include <optional>

namespace hosts {

namespace {

// The key code that types c, as a keyboard would report it.
int KeyFor(QChar c) {
    // Qt's codes for printable ASCII keys are those of the capital letters: 'a' (0x61) gives 0x41,
    // Qt::Key_A. Anything beyond, such as 'ñ', gets Key_unknown, and the edit takes the character
    // from the event's text instead.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
        return c.toUpper().unicode();
    return Qt::Key_unknown;
}

// sendEvent delivers at once instead of queueing, so the handlers of each key have run before the
// next key goes out, and the events can live on the stack.
void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Qt gives the keyboard focus only within the active window, so the window is activated first. A
// disabled or hidden widget does not take the focus, which the check afterwards turns into an
// error instead of typing into nothing.
void Focus(QWidget* w) {
    if (QWidget* window = w->window(); !window->isActiveWindow())
        QApplication::setActiveWindow(window);
    w->setFocus(Qt::MouseFocusReason);
    if (!w->hasFocus())
        throw DriveError(
            QStringLiteral("%1 no recibe el foco (¿deshabilitado u oculto?)").arg(w->objectName()),
            1);
}

} // namespace

// Both are kept as references, so the form and the console must outlive the driver.
FormDriver::FormDriver(QWidget& form, ConsoleDialogs& console) : m_form(form), m_console(console) {}

// findChild searches the whole tree below the form and needs both type and name to match. The
// template can stay in this source file because it is private and only the methods here use it.
template <class T> T* FormDriver::Find(const QString& name) const {
    T* control = m_form.findChild<T*>(name);
    if (!control)
        throw DriveError(QStringLiteral("la ventana principal no tiene %1").arg(name), 1);
    return control;
}

void FormDriver::TypeInto(vcl::TEdit* edit, const QString& text) {
    Focus(edit);
    if (edit->isReadOnly())
        throw DriveError(QStringLiteral("%1 es de solo lectura").arg(edit->objectName()), 1);
    // The person selects what the edit holds, so that the first key replaces it.
    edit->selectAll();
    // An empty text sends no character, so the selected content stays and only the exit handler
    // runs. A key's handler may itself move the focus, hence the check before Tab, which would
    // otherwise go to an edit already left.
    for (QChar c : text)
        SendKey(edit, KeyFor(c), QString(c));
    // Tab moves on to the next control; the edit's exit handler runs now.
    if (edit->hasFocus())
        SendKey(edit, Qt::Key_Tab, QStringLiteral("\t"));
}

void FormDriver::ChooseReport(const QString& caption) {
    auto* group = Find<vcl::TRadioGroup>(QStringLiteral("RdgTipRepo"));
    // The match is exact, case included; indexOf gives -1 when no item has the caption.
    const int index = int(group->Items().indexOf(caption));
    if (index < 0)
        throw DriveError(QStringLiteral("RdgTipRepo no tiene la opción \"%1\"").arg(caption), 1);
    // A change of item runs RdgTipRepoClick through the toolkit's guard.
    group->SetItemIndex(index);
}

void FormDriver::TypeDate(const QString& editName, const QDate& date) {
    auto* edit = Find<vcl::TEdit>(editName);
    TypeInto(edit, rtl::DateToStr(rtl::EncodeDate(date.year(), date.month(), date.day())));
}

void FormDriver::TypePrototype(const QString& code) {
    TypeInto(Find<vcl::TEdit>(QStringLiteral("EdtCodProt")), code);
}

void FormDriver::OpenPreview(const QList<QbeFilter>& filters) {
    auto* qbe = Find<veltra::TVLDBQbe>(QStringLiteral("VLDBQbe1"));
    if (!qbe->isEnabled())
        throw DriveError(QStringLiteral("VLDBQbe1 está deshabilitado"), 1);

    // The editor has a row per field of the preview, named after the field's column.
    struct Row {
        QbeFilter filter;
        QString column;
    };
    QList<Row> rows;
    // Columns are resolved before the editor opens, so a wrong --filter ends with status 2 and no
    // dialog to close.
    const std::vector<veltra::QbeEditorField> fields = qbe->EditorFields();
    for (const QbeFilter& f : filters) {
        QString column;
        QStringList names;
        for (const veltra::QbeEditorField& field : fields) {
            names << field.column;
            // The comparison ignores case but the field's own spelling is kept, because the
            // editor's control names are built from it below. The loop does not stop at a match,
            // so names is complete for the error message.
            if (field.column.compare(f.column, Qt::CaseInsensitive) == 0)
                column = field.column;
        }
        if (column.isEmpty())
            throw DriveError(QStringLiteral("--filter: la vista previa no tiene la columna %1; "
                                            "sus columnas son %2")
                                 .arg(f.column, names.join(QStringLiteral(", "))),
                             2);
        rows << Row{f, column};
    }

    // Carries a failure out of the modal loop: the script stores it here and it is thrown only
    // after the click has returned. The script captures this and rows by reference, so it has to
    // run before this method ends.
    std::optional<DriveError> failure;
    m_console.Scripted().QueueModalScript([&](vcl::TForm& editor) {
        try {
            for (const Row& row : rows) {
                auto* op = editor.findChild<vcl::TComboBox*>(
                    veltra::TQbeEditor::OperatorComboName(row.column));
                auto* value =
                    editor.findChild<vcl::TEdit*>(veltra::TQbeEditor::ValueEditName(row.column));
                if (!op || !value)
                    throw DriveError(
                        QStringLiteral("el editor de condiciones no tiene fila para %1")
                            .arg(row.column),
                        1);
                // The enum's value is the position in both QbeOperatorCaptions and
                // FilterOperatorTokens, so the three must keep the same order. The row's list may
                // offer fewer operators, so the caption is looked up there again and its index can
                // differ from the enum's.
                const QString caption = veltra::QbeOperatorCaptions().at(int(row.filter.op));
                const int index = int(op->Items().indexOf(caption));
                if (index < 0)
                    throw DriveError(
                        QStringLiteral("--filter: el operador '%1' no se aplica a %2 (el "
                                       "editor ofrece %3)")
                            .arg(FilterOperatorTokens().at(int(row.filter.op)), row.column,
                                 op->Items().join(QStringLiteral(", "))),
                        2);
                if (op->currentIndex() != index) {
                    // What a pick from the list does: the index, then the list's own signal.
                    op->setCurrentIndex(index);
                    emit op->activated(index);
                }
                // Empty compares with nothing, so the value edit is left alone.
                if (row.filter.op != FilterOperator::Empty)
                    TypeInto(value, row.filter.value);
            }
            auto* accept = editor.findChild<vcl::TButton*>(QStringLiteral("BtnAceptar"));
            if (!accept)
                throw DriveError(QStringLiteral("el editor de condiciones no tiene BtnAceptar"), 1);
            // A value the editor refuses is reported in a message box and the editor stays open.
            m_console.SetMessagesAreErrors(true);
            vcl::Guarded([&] { accept->Click(); });
            m_console.SetMessagesAreErrors(false);
            // No modal result after the click means the editor did not accept; cancelling ends its
            // loop, which would otherwise go on waiting. A refusal shown as an error box is
            // already in ErrorCount, so a failure is added only when no error has been counted.
            if (editor.IsModal() && editor.ModalResult() == vcl::mrNone) {
                editor.SetModalResult(vcl::mrCancel);
                if (m_console.ErrorCount() == 0)
                    failure = DriveError(
                        QStringLiteral("el editor de condiciones no aceptó los filtros"), 1);
            }
        } catch (const DriveError& e) {
            m_console.SetMessagesAreErrors(false);
            failure = e;
            // Without a result the editor would stay open and the click below would not return.
            editor.SetModalResult(vcl::mrCancel);
        }
    });
    // Opens the editor; the script queued above runs inside this call. With no filters it only
    // presses BtnAceptar.
    vcl::Guarded([&] { qbe->Click(); });
    if (failure)
        throw *failure;
}

void FormDriver::Accept(const QString& fileName) {
    auto* accept = Find<vcl::TButton>(QStringLiteral("BitBtnAcepta"));
    if (!accept->isEnabled())
        throw DriveError(QStringLiteral("BitBtnAcepta está deshabilitado"), 1);
    // Must come before the click, since the save dialog asks for its name while the click is
    // running.
    m_console.Scripted().QueueSaveName(fileName);
    vcl::Guarded([&] { accept->Click(); });
}

// The dialog's own name wins when it has one. A missing dialog is no error here, unlike in Find:
// the asked name is then completed with .csv.
QString FormDriver::SavedFileName(const QString& asked) const {
    if (auto* dialog = m_form.findChild<vcl::TSaveDialog*>(QStringLiteral("SaveDialog")))
        if (!dialog->FileName().isEmpty())
            return dialog->FileName();
    return vcl::WithDefaultExt(asked, QStringLiteral(".csv"));
}

// A window without the label gives an empty text, not a DriveError.
QString FormDriver::RecordCountText() const {
    auto* label = m_form.findChild<vcl::TLabel*>(QStringLiteral("LblNroRegistros"));
    return label ? label->Caption() : QString();
}

} // namespace hosts
