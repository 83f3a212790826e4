#pragma once
// The application object: one per process, shared by the hosts and the module. It holds the
// company code in its tag, creates forms and data modules in the order the start-up needs and
// owns them, lets pending messages run, and shows the standard error box for an error that
// reached it.
#include "vcl/Dialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>

class QWidget;

namespace vcl {

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    int32_t Tag() const { return m_tag; }
    void SetTag(int32_t value) { m_tag = value; }

    // The caption of the standard error box; the Qt application's name until set.
    QString Title() const;
    void SetTitle(const QString& title) { m_title = title; }

    // Constructs the form or data module, makes the application its owner, stores it in ref and
    // only then runs its creation handler, which may therefore reach the object through ref.
    // An error of the creation handler leaves this call; the object stays created and owned.
    template <class T> void CreateForm(T*& ref, QWidget* parent = nullptr) {
        T* instance = new T(parent);
        Own(instance);
        ref = instance;
        instance->DoCreate();
    }

    // Ownership: owned objects are destroyed, the last created first, when the Qt application
    // goes (or by DestroyOwned). An object freed before leaves the list by itself.
    void Own(QObject* object);
    bool Owns(const QObject* object) const;
    QList<QObject*> Owned() const;
    void DestroyOwned();

    // Lets every pending event run, posted ones included, and returns.
    void ProcessMessages();

    // The standard error box with the error's message; never raises.
    void HandleException(const std::exception& e) noexcept;

    // A message box through the dialogs service; flags are one MB_ button set plus one MB_ICON.
    int MessageBox(const QString& text, const QString& caption, int flags = MB_OK);

    // Once per process, with the Qt application made and before its first window: the forms'
    // Windows font names resolve to the installed fonts whose metrics fit the fixed layouts, and
    // Qt's own texts (dialog buttons, the save dialog, context menus) are in Spanish whatever
    // the locale. Later calls do nothing.
    void PrepareDesktop();

private:
    int32_t m_tag = 0;
    QString m_title;
    QList<QPointer<QObject>> m_owned;
    bool m_exitHookAdded = false;
    bool m_desktopPrepared = false;
};

TApplication& Application();

// The installed font that stands for the layouts' dialog font "MS Sans Serif" (11 pixels): a
// narrow sans serif, since the layouts were drawn for a narrow dialog font.
QString DialogFontFamily();

} // namespace vcl
