/*
 * Takes a window through creation, showing, a modal loop and closing. Show runs the show handler
 * and then makes the window visible; ShowModal calls Show and waits in a local event loop, which
 * SetModalResult ends. While a form is modal, Close and closeEvent only set mrCancel, and the
 * close handlers run from ShowModal once its loop has returned; on other forms they run directly.
 * m_inShow tells showEvent that the show handler is already taken care of. Enter and Esc reach a
 * button's Click through HandleDialogKey.
 */
#include "vcl/Form.h"

#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/Control.h"
#include "vcl/Dialogs.h"
#include "vcl/Guard.h"
#include "vcl/Handles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace vcl {

// The walk crosses window borders, since parentWidget also leads from an owned window to its
// owner. A null w gives null.
TForm* ParentForm(const QWidget* w) {
    for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* form = qobject_cast<TForm*>(p))
            return form;
    return nullptr;
}

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    Application().PrepareDesktop();
    m_handle = HandleOf(this);
    setFocusPolicy(Qt::NoFocus);
}

// m_loop points to a local of ShowModal. After the exit, ShowModal finds its QPointer empty and
// touches no member.
TForm::~TForm() {
    // A form freed inside its own modal loop ends the loop.
    if (m_loop)
        m_loop->exit();
}

void TForm::DoCreate() {
    if (m_created)
        return;
    // Set before the handler runs, so a nested call does nothing and a handler that threw is not
    // run again.
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

int TForm::Width() const {
    return isVisible() ? frameGeometry().width() : width();
}
int TForm::Height() const {
    return isVisible() ? frameGeometry().height() : height();
}

void TForm::SetWidth(int v) {
    // Takes the frame off the wanted width: with a client width of 400 in a frame of 408,
    // SetWidth(500) gives a client width of 492. On a hidden form the difference is 0 and v is the
    // client width.
    SetClientWidth(v - (Width() - width()));
}
void TForm::SetHeight(int v) {
    SetClientHeight(v - (Height() - height()));
}

bool TForm::IsFixedSize() const {
    return isWindow() && (m_borderStyle == bsSingle || m_borderStyle == bsDialog);
}

void TForm::SetClientSize(int w, int h) {
    const QSize size(std::max(0, w), std::max(0, h));
    if (IsFixedSize())
        setFixedSize(size);
    else
        resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the call in
    // resizeEvent would come too late here.
    detail::ContainerResized(this);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    m_borderStyle = style;
    // An embedded form only records the style, because window flags would turn it into a window of
    // its own.
    if (isWindow())
        ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    // Read before setWindowFlags, which hides the widget.
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags;
    switch (m_borderStyle) {
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsSingle:
        flags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsDialog:
        // A title bar without close box or system menu.
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case bsToolWindow:
        flags = Qt::Tool;
        break;
    case bsSizeable:
        flags = Qt::Window;
        break;
    }
    setWindowFlags(flags);
    if (IsFixedSize())
        setFixedSize(size());
    else {
        // A fixed size is an equal minimum and maximum, so both limits must be lifted when the
        // style becomes resizable.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible) {
        // Shown again only because Qt hid it to change the flags: no second OnShow.
        m_inShow = true;
        show();
        m_inShow = false;
    }
}

void TForm::SetColor(TColor c) {
    m_color = c;
    ApplyBackgroundColor(this, c, QPalette::Window);
}

void TForm::SetFontName(const QString& name) {
    detail::SetFontName(this, name);
}
void TForm::SetFontHeight(int pixels) {
    detail::SetFontHeight(this, pixels);
}
void TForm::SetFontSize(int points) {
    detail::SetFontSize(this, points);
}
void TForm::SetFontBold(bool bold) {
    detail::SetFontBold(this, bold);
}
void TForm::SetFontColor(TColor c) {
    ApplyFontColor(this, c);
}

void TForm::DoShow() {
    if (OnShow)
        OnShow(this);
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

void TForm::PlaceOnScreen() {
    if (!isWindow() || m_position != poScreenCenter)
        return;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    // In an area of 1920 x 1040 at the origin the centre is (959, 519), so a frame of 400 x 300
    // goes to (759, 369).
    move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void TForm::UpdateTabOrder() {
    detail::ApplyTabOrder(this);
}

void TForm::Show() {
    if (isVisible())
        return;
    m_inShow = true;
    try {
        // Runs while the form is still hidden, so an error leaves it unshown, and the tab order
        // and the centring below see what the handler changed.
        DoShow();
    } catch (...) {
        m_inShow = false;
        throw;
    }
    UpdateTabOrder();
    PlaceOnScreen();
    show();
    m_inShow = false;
    if (isWindow())
        activateWindow();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown by Qt rather than by Show (a host showing its window with the form inside).
    if (!m_inShow && !event->spontaneous()) {
        UpdateTabOrder();
        Guarded([this] { DoShow(); });
    }
}

int TForm::ShowModal() {
    if (m_modal || isVisible())
        throw rtl::Exception(QStringLiteral("No se puede mostrar como modal una ventana visible"));
    if (!isWindow())
        setParent(parentWidget(), Qt::Window);
    m_modalResult = mrNone;
    m_modal = true;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_loop = &loop;
    QPointer<TForm> self(this);
    // Undoes the modal state on every way out, errors from the handlers included. It is declared
    // after loop and so destroyed before it, which clears m_loop while the loop still exists.
    struct TModalEnd {
        QPointer<TForm> form;
        ~TModalEnd() {
            if (!form)
                return;
            form->m_loop = nullptr;
            form->m_modal = false;
            form->hide();
            form->setWindowModality(Qt::NonModal);
        }
    } end{self};

    // A dialog without an owner window is tied to the active one: a window manager then
    // decorates it as that window's dialog, without minimise and maximise buttons.
    if (m_borderStyle == bsDialog && !parentWidget())
        if (QWidget* active = QApplication::activeWindow(); active && active != this) {
            // Creates the native window, without which windowHandle would be null.
            winId();
            windowHandle()->setTransientParent(active->window()->windowHandle());
        }
    Show();
    Dialogs().ModalFormShown(*this);
    for (;;) {
        // The show handler may already have set a result. Its exit call had no effect on a loop
        // not yet running, so entering exec now would wait with nothing to end it.
        if (m_modalResult == mrNone) {
            m_loopExitRequested = false;
            loop.exec(QEventLoop::DialogExec);
            if (!self)
                return mrCancel; // freed inside its own loop
            // The loop ended without a result: the application is quitting.
            if (!m_loopExitRequested && m_modalResult == mrNone)
                m_modalResult = mrCancel;
        }
        if (m_modalResult == mrNone)
            continue; // a handler took the result back
        // Closing a modal form asks and tells its handlers as any close does.
        TCloseAction action = caHide;
        // These run outside Guarded: an error leaves ShowModal, and TModalEnd hides the form.
        if (CloseQuery())
            DoClose(action);
        else
            action = caNone;
        // Every action but caNone ends the loop alike, so caFree does not free a modal form here
        // and its creator still owns it.
        if (action != caNone)
            break;
        // Refused: the form stays up and waits for the person again.
        m_modalResult = mrNone;
        Dialogs().ModalFormShown(*this);
    }
    return m_modalResult;
}

void TForm::SetModalResult(TModalResult result) {
    m_modalResult = result;
    if (m_modal && result != mrNone && m_loop) {
        m_loopExitRequested = true;
        m_loop->exit();
    }
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    // The query is left to ShowModal, which would otherwise ask a second time.
    if (m_modal) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        hide();
        break;
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        // Deletion waits for the event loop, because Close may have been called from a handler of
        // one of the form's own controls; until then the form is hidden.
        hide();
        deleteLater();
        break;
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    if (m_modal) {
        // Closing the window of a modal form is its cancel; the loop hides it.
        event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    // Both stay false when the query refuses, and the event is then ignored.
    bool accept = false;
    bool free = false;
    Guarded([&] {
        if (!CloseQuery())
            return;
        TCloseAction action = caHide;
        DoClose(action);
        accept = action != caNone;
        free = action == caFree;
    });
    if (accept)
        event->accept();
    else
        event->ignore();
    if (free)
        deleteLater();
}

bool TForm::HandleDialogKey(int key) {
    const bool isEnter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!isEnter && key != Qt::Key_Escape)
        return false;
    TButton* target = nullptr;
    if (isEnter) {
        // The focused button takes Enter itself.
        if (auto* focused = qobject_cast<TButton*>(focusWidget()); focused && isAncestorOf(focused))
            target = focused;
    }
    if (!target) {
        for (TButton* b : findChildren<TButton*>()) {
            // Skips buttons of a form embedded in this one. isVisibleTo also rules out a button
            // whose container inside the form is hidden.
            if (ParentForm(b) != this || !b->isVisibleTo(this) || !b->isEnabled())
                continue;
            if (isEnter ? b->Default() : b->Cancel()) {
                target = b;
                break;
            }
        }
    }
    if (!target)
        return false;
    // The click may free the button or the form, so neither is touched afterwards. The key counts
    // as taken whatever the handler did.
    Guarded([target] { target->Click(); });
    return true;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Reached when the focused control ignores the key. Keys not taken here go on to QWidget,
        // and from an embedded form to its host.
        if (HandleDialogKey(event->key())) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    detail::ContainerResized(this);
}

void TForm::EmbedIn(QWidget* host) {
    // setParent hides the widget, so Show does not return early even if the form was visible
    // before.
    setParent(host, Qt::Widget);
    move(0, 0);
    Show();
}

} // namespace vcl
