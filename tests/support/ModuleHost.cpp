/*
 * Runs the module inside the test process. The constructor loads the library and installs scripted
 * dialogs, Load opens a session through the module's raw entry, and the window's actions then go
 * through a driver bound to the form that came back. Until Load has produced a form, those actions
 * raise DriveError. Unload ends the session but leaves the library in place until the host object
 * goes.
 */
#include "support/ModuleHost.h"

#include "ControlNames.h"
#include "support/TestEnv.h"
#include "vcl/Form.h"
#include "vcl/Handles.h"
#include "veltra/SDCOMConnection.h"

#include <QDir>
#include <gtest/gtest.h>

namespace testenv {

Session SqliteSession(const QString& file, int company) {
    Session s;
    s.protocol = QStringLiteral("sqlite");
    s.server = file;
    s.company = QString::number(company);
    return s;
}

Session PgSession(const testdb::PgDatabase& db, int company) {
    Session s;
    s.protocol = QStringLiteral("postgresql");
    // Host and port travel in one field, so host /tmp/pg with port 5432 gives "/tmp/pg:5432",
    // while the database name goes in alias.
    s.server = db.host + u':' + QString::number(db.port);
    s.alias = db.dbName;
    s.user = db.user;
    s.password = db.password;
    s.company = QString::number(company);
    return s;
}

QString FocusedComponent() {
    // Climbs from the focused widget to the nearest named ancestor. Names starting with "qt_"
    // belong to Qt's own inner widgets, so they are passed over in favour of the component around
    // them.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QStringLiteral("<nada>");
}

ModuleHost::ModuleHost() : m_dialogs(std::make_shared<vcl::ScriptedDialogs>()) {
    m_module.LoadLibrary(QDir(BinDir()).filePath(QStringLiteral("CNmIRbto.odvl")));
    m_scope = std::make_unique<vcl::TDialogsScope>(m_dialogs);
}

ModuleHost::~ModuleHost() {
    // The session is closed while the scripted dialogs are still installed, so a box raised during
    // unloading does not wait for a person.
    Unload();
    m_scope.reset();
}

QStringList ModuleHost::Messages() const {
    QStringList texts;
    for (const auto& box : m_dialogs->MessageBoxes())
        texts << box.Text;
    return texts;
}

QWidget* ModuleHost::Load(const Session& s) {
    // The raw entry, not the session's Open: the tests see the handle the module gives, also
    // none, and the module's own protections without the hosts' ones.
    const std::u16string protocol = s.protocol.toStdU16String(), alias = s.alias.toStdU16String(),
                         server = s.server.toStdU16String(), user = s.user.toStdU16String(),
                         password = s.password.toStdU16String(),
                         company = s.company.toStdU16String(), params = s.params.toStdU16String(),
                         version = s.versionDate.toStdU16String();
    const win::HWND32 handle =
        Entries().VOpLoadDllW(0, protocol.c_str(), alias.c_str(), server.c_str(), user.c_str(),
                              password.c_str(), company.c_str(), params.c_str(), version.c_str());
    m_mainForm = vcl::WidgetFromHandle(handle);
    // With no form there is no driver, and Load returns null for the test to check.
    if (m_mainForm)
        m_driver.emplace(*m_mainForm, *m_dialogs);
    return m_mainForm;
}

void ModuleHost::Unload() {
    // Harmless when nothing is loaded; a load made through the raw entries is undone too.
    m_driver.reset();
    Entries().VOpUnLoadDll();
    m_mainForm = nullptr;
    // Released last, so the window that hosts the form is still there while the module unloads.
    m_window.reset();
}

hosts::FormDriver& ModuleHost::Driver() {
    if (!m_driver)
        throw hosts::DriveError(QStringLiteral("el módulo no tiene ventana principal"), 1);
    return *m_driver;
}

void ModuleHost::ShowMainForm() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(700, 480);
    if (auto* form = qobject_cast<vcl::TForm*>(m_mainForm))
        form->EmbedIn(m_window.get());
    m_window->show();
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    QCoreApplication::processEvents();
}

void ModuleHost::ChooseReport(int index) {
    Driver().ChooseReport(index);
}

void ModuleHost::Type(const QString& editName, const QString& text) {
    Driver().Type(editName, text);
}

void ModuleHost::LeaveFocus() {
    Driver().LeaveFocus();
}

void ModuleHost::OpenPreview(const QList<Condition>& conditions) {
    QList<hosts::QbeFilter> filters;
    for (const Condition& c : conditions) {
        // The position in the caption list is used directly as the enum value, so both must keep
        // the same order. An unknown caption gives -1, which fails the test and is then raised to
        // 0, because ADD_FAILURE does not stop the function.
        const int op = int(veltra::qbe::OperatorCaptions().indexOf(c.op));
        if (op < 0)
            ADD_FAILURE() << "no operator captioned " << c.op.toStdString();
        filters << hosts::QbeFilter{c.column, hosts::FilterOperator(std::max(op, 0)), c.value};
    }
    Driver().OpenPreview(filters);
}

void ModuleHost::DropConnection() {
    auto* connection = Find<veltra::SDCOMConnection>(hosts::names::Connection());
    ASSERT_NE(connection, nullptr);
    connection->Close();
}

void ModuleHost::Reactivate() {
    Driver().Reactivate();
}

void ModuleHost::Accept(const QString& saveAs) {
    Driver().Accept(saveAs);
}

} // namespace testenv
