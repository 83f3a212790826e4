#include "support/ModuleHost.h"

#include "support/TestEnv.h"
#include "vcl/Buttons.h"
#include "vcl/ComboBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Handles.h"
#include "vcl/RadioGroup.h"
#include "veltra/SDCOMConnection.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <QDir>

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
    s.server = db.host + u':' + QString::number(db.port);
    s.alias = db.dbName;
    s.user = db.user;
    s.password = db.password;
    s.company = QString::number(company);
    return s;
}

ModuleHost::ModuleHost() : m_dialogs(std::make_shared<vcl::ScriptedDialogs>()) {
    m_library.Load(QDir(BinDir()).filePath(QStringLiteral("CNmIRbto.odvl")));
    m_entries = nmirbto::Entries::From(m_library);
    m_scope = std::make_unique<vcl::TDialogsScope>(m_dialogs);
}

ModuleHost::~ModuleHost() {
    Unload();
    m_scope.reset();
}

QWidget* ModuleHost::Load(const Session& s) {
    const std::u16string protocol = s.protocol.toStdU16String(), alias = s.alias.toStdU16String(),
                         server = s.server.toStdU16String(), user = s.user.toStdU16String(),
                         password = s.password.toStdU16String(),
                         company = s.company.toStdU16String(), params = s.params.toStdU16String(),
                         version = s.versionDate.toStdU16String();
    const win::HWND32 handle =
        m_entries.VOpLoadDllW(0, protocol.c_str(), alias.c_str(), server.c_str(), user.c_str(),
                              password.c_str(), company.c_str(), params.c_str(), version.c_str());
    m_mainForm = vcl::WidgetFromHandle(handle);
    return m_mainForm;
}

void ModuleHost::Unload() {
    // Harmless when nothing is loaded; a load made through the raw entries is undone too.
    if (m_entries.VOpUnLoadDll)
        m_entries.VOpUnLoadDll();
    m_mainForm = nullptr;
    m_window.reset();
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
    auto* group = Find<vcl::TRadioGroup>(QStringLiteral("RdgTipRepo"));
    ASSERT_NE(group, nullptr);
    group->Button(index)->click();
}

void ModuleHost::Type(const QString& editName, const QString& text) {
    auto* edit = Find<vcl::TEdit>(editName);
    ASSERT_NE(edit, nullptr) << editName.toStdString();
    edit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void ModuleHost::LeaveFocus() {
    if (QWidget* grid = Find<QWidget>(QStringLiteral("DBGrid1")))
        grid->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

void ModuleHost::OpenPreview(const QList<Condition>& conditions) {
    m_dialogs->QueueModalScript([conditions](vcl::TForm& editor) {
        // The editor offers the last conditions again; each preview here starts from none.
        for (auto* value : editor.findChildren<vcl::TEdit*>())
            if (value->objectName().startsWith(QStringLiteral("EdtValor_")))
                value->SetText(QString());
        for (auto* op : editor.findChildren<vcl::TComboBox*>())
            if (op->objectName().startsWith(QStringLiteral("CmbOperador_")))
                op->SetItemIndex(0);
        for (const Condition& c : conditions) {
            auto* op = editor.findChild<vcl::TComboBox*>(QStringLiteral("CmbOperador_") + c.column);
            auto* value = editor.findChild<vcl::TEdit*>(QStringLiteral("EdtValor_") + c.column);
            ASSERT_NE(op, nullptr) << c.column.toStdString();
            ASSERT_NE(value, nullptr) << c.column.toStdString();
            op->SetItemIndex(op->findText(c.op));
            value->SetText(c.value);
        }
        auto* accept = editor.findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"));
        ASSERT_NE(accept, nullptr);
        accept->click();
    });
    auto* qbe = Find<QAbstractButton>(QStringLiteral("VLDBQbe1"));
    ASSERT_NE(qbe, nullptr);
    qbe->click();
    Reactivate();
}

void ModuleHost::DropConnection() {
    auto* connection = Find<veltra::SDCOMConnection>(QStringLiteral("DCOMCnction"));
    ASSERT_NE(connection, nullptr);
    connection->Close();
}

void ModuleHost::Reactivate() {
    // A modal window that closed hands the activation back only through the event loop.
    QCoreApplication::processEvents();
    if (m_window) {
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
    }
    QCoreApplication::processEvents();
}

void ModuleHost::Accept(const QString& saveAs) {
    if (saveAs.isEmpty())
        m_dialogs->QueueSaveCancel();
    else
        m_dialogs->QueueSaveName(saveAs);
    auto* accept = Find<QAbstractButton>(QStringLiteral("BitBtnAcepta"));
    ASSERT_NE(accept, nullptr);
    accept->click();
}

} // namespace testenv
