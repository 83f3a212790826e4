#pragma once
// A single-line edit with the events the forms rely on: OnChange only when the text really
// changes (typed or set), OnExit when the focus moves to another control, and OnKeyPress before
// a character is applied, where setting the key to 0 discards it.
#include "vcl/Control.h"

#include <QLineEdit>

namespace vcl {

class TEdit : public TControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent, const QString& name = {});

    QString Text() const { return text(); }
    void SetText(const QString& text);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int n) { setMaxLength(n > 0 ? n : 32767); }

    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Characters: printable ones, backspace 8, carriage return 13, escape 27, and control
    // characters typed with Ctrl (Ctrl+G gives 7). Tab moves the focus and is not offered.
    TKeyPressEvent OnKeyPress;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    virtual void Change();

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Set while the edit holds the focus as far as its handlers know; an exit counts only then.
    bool m_entered = false;
};

// The character a key event types, or a null character for keys that type none.
QChar KeyCharOf(const QKeyEvent* event);

} // namespace vcl
