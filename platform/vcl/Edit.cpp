#include "vcl/Edit.h"

#include "vcl/Form.h"
#include "vcl/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace vcl {

QChar KeyCharOf(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    // Delete types no character, though X11 gives it the text U+007F.
    if (key == Qt::Key_Delete)
        return QChar();
    const QString text = event->text();
    if (!text.isEmpty())
        return text.front();
    switch (key) {
    case Qt::Key_Backspace:
        return QChar(char16_t(8));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(char16_t(13));
    case Qt::Key_Escape:
        return QChar(char16_t(27));
    default:
        return QChar();
    }
}

namespace {

// The key code that types a character, for a key a handler replaced.
int KeyCodeFor(QChar c) {
    switch (c.unicode()) {
    case 8:
        return Qt::Key_Backspace;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode())
                                                         : int(Qt::Key_unknown);
    }
}

} // namespace

TEdit::TEdit(QWidget* parent, const QString& name) : TControl<QLineEdit>(parent, name) {
    SetDefaultColor(clWindow);
    // textChanged comes only when the text differs from before, whoever changed it.
    connect(this, &QLineEdit::textChanged, this, [this] { Guarded([this] { Change(); }); });
}

void TEdit::SetText(const QString& text) {
    if (text != this->text())
        setText(text);
}

void TEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    // A default or cancel button takes Enter and Esc before the edit sees them.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        if (TForm* form = ParentForm(this); form && form->HandleDialogKey(key)) {
            event->accept();
            return;
        }
    }
    const QChar typed = KeyCharOf(event);
    if (!typed.isNull() && OnKeyPress) {
        QChar replaced = typed;
        if (!Guarded([&] { OnKeyPress(this, replaced); }) || replaced.isNull()) {
            event->accept();
            return;
        }
        if (replaced != typed) {
            QKeyEvent other(event->type(), KeyCodeFor(replaced), Qt::NoModifier, QString(replaced));
            QLineEdit::keyPressEvent(&other);
            event->setAccepted(other.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const bool wasEntered = m_entered;
    m_entered = true;
    if (!wasEntered && OnEnter)
        Guarded([this] { OnEnter(this); });
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus, or a popup, is no exit from the control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_entered)
        return;
    m_entered = false;
    if (OnExit)
        Guarded([this] { OnExit(this); });
}

} // namespace vcl
