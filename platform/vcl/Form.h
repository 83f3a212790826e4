#pragma once
// Forms: a window that is either shown on its own (top-level, modeless or modal) or embedded in a
// host's window as a child. Creation has two phases, as the module's start-up order needs: the
// constructor builds the components, and DoCreate, run by the application's CreateForm (or by
// vcl::Create), runs the creation handler once the global reference is set.
#include "vcl/Events.h"
#include "vcl/Graphics.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QEventLoop;

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum TPosition { poDesigned, poDefault, poScreenCenter };

class TForm : public QWidget {
    Q_OBJECT
public:
    // A form is a window of its own even when it has an owner; the owner only ends its life.
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // The creation phase: runs OnCreate once. Errors leave it.
    virtual void DoCreate();

    QString Name() const { return objectName(); }
    uint32_t Handle() const { return m_handle; }
    int32_t Tag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Left and Top of the window (its frame when on its own), Width and Height with the frame;
    // the client size is the area inside.
    int Left() const { return x(); }
    int Top() const { return y(); }
    void SetLeft(int v) { move(v, y()); }
    void SetTop(int v) { move(x(), v); }
    int Width() const;
    int Height() const;
    void SetWidth(int v);
    void SetHeight(int v);
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientWidth(int v) { SetClientSize(v, height()); }
    void SetClientHeight(int v) { SetClientSize(width(), v); }
    void SetClientSize(int w, int h);

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }

    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    void SetFontName(const QString& name);
    void SetFontHeight(int pixels);
    void SetFontSize(int points);
    void SetFontBold(bool bold);
    void SetFontColor(TColor c);

    bool Visible() const { return isVisible(); }
    // Runs OnShow (errors leave the call) and shows the form.
    void Show();
    void Hide() { hide(); }

    // Shows the form modally in a real event loop until its modal result is set, then hides it
    // and returns the result. Enter clicks the default button, Esc the cancel button.
    int ShowModal();
    bool IsModal() const { return m_modal; }
    TModalResult ModalResult() const { return m_modalResult; }
    // On a modal form a result other than mrNone ends the modal loop once the running handler
    // returns; a handler may set mrNone again to keep the form open.
    void SetModalResult(TModalResult result);

    // Modal: ends with mrCancel. Otherwise asks OnCloseQuery, runs OnClose and hides (or frees)
    // the form as the handler's action says.
    void Close();
    bool CloseQuery();

    // Puts the form inside a host's widget as a child at its top-left corner, and shows it.
    void EmbedIn(QWidget* host);

    // Enter, Return or Esc: clicks the default or cancel button; true when one took it.
    bool HandleDialogKey(int key);
    // Chains the focus order by the controls' tab orders (done at every show).
    void UpdateTabOrder();

protected:
    virtual void DoShow();
    virtual void DoClose(TCloseAction& action);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyWindowFlags();
    void PlaceOnScreen();
    bool IsFixedSize() const;

    uint32_t m_handle = 0;
    int32_t m_tag = 0;
    bool m_created = false;
    bool m_inShow = false;
    bool m_modal = false;
    bool m_loopExitRequested = false;
    QEventLoop* m_loop = nullptr;
    TModalResult m_modalResult = mrNone;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TPosition m_position = poDesigned;
    TColor m_color = clBtnFace;
};

// The nearest form that holds w (w itself when it is one).
TForm* ParentForm(const QWidget* w);

// Creates a form or data module outside the application object's CreateForm: constructs it and
// runs its creation phase. The owner, when given, ends its life. An error of the creation
// handler frees the object and leaves the call.
template <class T> T* Create(QWidget* owner = nullptr) {
    T* instance = new T(owner);
    try {
        instance->DoCreate();
    } catch (...) {
        delete instance;
        throw;
    }
    return instance;
}

} // namespace vcl
