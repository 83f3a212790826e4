/*
 * Keeps one process-wide application object that owns forms, passes message boxes to the dialogs
 * service and readies fonts and Qt's Spanish texts. The first object owned registers a routine
 * that Qt runs as its application goes; it reaches the same object through Application() and
 * empties the list. The destroyed signal of an owned object edits that list too, so it can shrink
 * outside the deletion loop.
 */
#include "vcl/Application.h"

#include "vcl/DesktopFonts.h"

#include "rtl/Errors.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace vcl {

namespace {

void DestroyOwnedAtExit() {
    Application().DestroyOwned();
}

} // namespace

QString DialogFontFamily() {
    return QStringLiteral("Liberation Sans Narrow");
}

TApplication& Application() {
    static TApplication app;
    return app;
}

QString TApplication::Title() const {
    if (!m_title.isEmpty())
        return m_title;
    return QCoreApplication::applicationName();
}

void TApplication::Own(QObject* object) {
    // A second entry would also mean a second destroyed connection for the same object.
    if (!object || Owns(object))
        return;
    m_owned.append(object);
    QObject::connect(object, &QObject::destroyed, [this, object] {
        // Qt clears QPointers before it emits destroyed, so the dying object's entry is found by
        // being null.
        m_owned.removeIf(
            [object](const QPointer<QObject>& p) { return p.isNull() || p == object; });
    });
    if (!m_exitHookAdded) {
        // Runs at the start of the Qt application's destructor, while widgets are still valid.
        qAddPostRoutine(&DestroyOwnedAtExit);
        m_exitHookAdded = true;
    }
}

bool TApplication::Owns(const QObject* object) const {
    for (const auto& p : m_owned)
        if (p == object)
            return true;
    return false;
}

QList<QObject*> TApplication::Owned() const {
    QList<QObject*> result;
    for (const auto& p : m_owned)
        if (p)
            result.append(p.data());
    return result;
}

void TApplication::DestroyOwned() {
    while (!m_owned.isEmpty()) {
        // Taken off the list before the delete, whose destroyed handler edits the same list. With
        // A, B, C owned and B a child of C, deleting C drops B too, and A comes next.
        QPointer<QObject> last = m_owned.takeLast();
        delete last.data();
    }
}

void TApplication::ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(const std::exception& e) noexcept {
    try {
        Dialogs().ErrorBox(rtl::ExceptionMessage(e), Title());
    } catch (...) {
        // The error box itself failed: nothing more can be shown.
    }
}

void TApplication::PrepareDesktop() {
    // Without a Qt application the flag stays unset, so a later call can still do the work.
    if (m_desktopPrepared || !QCoreApplication::instance())
        return;
    m_desktopPrepared = true;
    ProvideDesktopFonts();
    // The layouts name the fonts of a Windows desktop; fontconfig alone would give a wider
    // sans serif that the fixed positions cannot hold.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), DialogFontFamily());
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_es"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags) {
    return Dialogs().MessageBox(text, caption, flags);
}

} // namespace vcl
