#pragma once
// Push buttons (with or without a picture) and flat speed buttons.
#include "vcl/Control.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace vcl {

class TButton : public TControl<QPushButton> {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent, const QString& name = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    // Given to the form before OnClick runs, so a modal form closes with it once the handler
    // returns, whatever the handler did.
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    // Enter anywhere in the form clicks the default button, Esc the cancel button.
    bool Default() const { return m_default; }
    void SetDefault(bool v);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool v) { m_cancel = v; }

    TNotifyEvent OnClick;

    // A click, as by the person: the form's modal result, then OnClick. Errors leave the call.
    virtual void Click();

private:
    TModalResult m_modalResult = mrNone;
    bool m_default = false;
    bool m_cancel = false;
};

// A button with a picture. A glyph of several images side by side gives the states in order:
// normal, then disabled.
class TBitBtn : public TButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent, const QString& name = {});
    void SetGlyph(const QPixmap& glyph, int numGlyphs = 1);
};

// A flat button that never takes the focus; it reports the mouse press before its click.
class TSpeedButton : public TControl<QToolButton> {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent, const QString& name = {});

    // "&Salir": the letter after & is the accelerator.
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    void SetGlyph(const QPixmap& glyph, int numGlyphs = 1);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

    // A click, as by the person: runs OnClick. Errors leave the call.
    virtual void Click();

    // The button never takes the focus, so a keyboard reaches it from the control beside it
    // that does (its edit): there F4 or Alt+Down presses and clicks the enabled button, as the
    // mouse does, OnMouseDown first.
    void SetKeyControl(QWidget* control);
    QWidget* KeyControl() const { return m_keyControl; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateStyle();

    QPointer<QWidget> m_keyControl;
};

// The icon of a glyph strip: the first image for the normal state, the second for disabled.
QIcon GlyphIcon(const QPixmap& glyph, int numGlyphs);

} // namespace vcl
