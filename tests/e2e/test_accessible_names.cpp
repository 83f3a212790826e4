// What a screen reader reads of the module's windows, through Qt's accessibility interface as an
// assistive technology meets it: every control a person can reach has a name, the edits their
// label's, the glyph-only buttons what they do.
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestEnv.h"
#include "vcl/Form.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The roles a person operates: what a screen reader announces as something to use.
bool Operable(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

struct Control {
    QString objectName;
    QString name;
    QAccessible::Role role;
};

// Every shown control of the window's accessible tree that a person can operate, with its name.
// The children of a table (its cells and headers) are its own: a reader names them from the data.
void Walk(QAccessibleInterface* node, QList<Control>& found, int depth = 0) {
    if (!node || !node->isValid() || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    const QAccessible::Role role = node->role();
    if (Operable(role)) {
        QObject* object = node->object();
        found << Control{object ? object->objectName() : QString(),
                         node->text(QAccessible::Name).trimmed(), role};
    }
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), found, depth + 1);
}

QList<Control> Controls(QWidget* window) {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QList<Control> found;
    Walk(QAccessible::queryAccessibleInterface(window), found);
    return found;
}

// The controls without a name, as "objectName (role)".
QStringList Nameless(const QList<Control>& controls) {
    QStringList nameless;
    for (const Control& c : controls)
        if (c.name.isEmpty())
            nameless << QStringLiteral("%1 (role %2)").arg(c.objectName).arg(int(c.role));
    return nameless;
}

QString NameOf(const QList<Control>& controls, const QString& objectName) {
    for (const Control& c : controls)
        if (c.objectName == objectName)
            return c.name;
    return QStringLiteral("<no está>");
}

struct AccessibleNames : testenv::DemoWindow {
    static void SetUpTestSuite() {
        MakeDemo({"--employees", "20", "--months", "1", "--seed", "7", "--quiet"});
    }
    void December() {
        host.ChooseReport(0);
        host.Type("EdtFecInic", "01/12/2024");
        host.Type("EdtFecFina", "31/12/2024");
        host.Type("EdtCodProt", "1");
    }
};

TEST_F(AccessibleNames, TheMainWindowNamesEveryControl) {
    December();
    host.OpenPreview();
    const QList<Control> controls = Controls(form->window());
    ASSERT_GT(controls.size(), 10);
    EXPECT_EQ(Nameless(controls), QStringList());
    // The edits read as their labels; the glyph-only buttons say what they open.
    const struct {
        const char* object;
        const char* name;
    } expected[] = {
        {"EdtFecInic", "Fecha Inicial"},
        {"EdtFecFina", "Fecha final"},
        {"EdtCodProt", "Prototipo filtro Terceros"},
        {"VlFecInic", "Calendario de la fecha inicial"},
        {"VlFecFina", "Calendario de la fecha final"},
        {"VPFieldCodProt", "Buscar prototipo"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(NameOf(controls, QString::fromLatin1(e.object)), QString::fromUtf8(e.name))
            << e.object;
}

TEST_F(AccessibleNames, TheLookupNamesEveryControl) {
    December();
    QList<Control> controls;
    host.Dialogs().QueueModalScript([&](vcl::TForm& captura) {
        controls = Controls(&captura);
        captura.findChild<QAbstractButton*>("BitBtnAceptar")->click();
    });
    host.Find<QAbstractButton>("VPFieldCodProt")->click();
    host.Reactivate();
    ASSERT_GT(controls.size(), 2);
    EXPECT_EQ(Nameless(controls), QStringList());
    EXPECT_EQ(NameOf(controls, "edtBusqueda"), QStringLiteral("Busqueda Incremental"));
    EXPECT_EQ(NameOf(controls, "edtValor"), QStringLiteral("Busqueda por Valor"));
}

TEST_F(AccessibleNames, TheProgressWindowNamesEveryControl) {
    December();
    host.OpenPreview();
    QList<Control> running, details;
    testenv::AtItem second(2, [&](QWidget& window) {
        running = Controls(&window);
        window.findChild<QAbstractButton*>("SBVerDetalles")->click();
        details = Controls(&window);
        window.findChild<QAbstractButton*>("SBVerDetalles")->click();
    });
    host.Accept(QDir(work->path()).filePath("nomina-2024-12.csv"));
    host.Reactivate();
    ASSERT_TRUE(second.Done());
    ASSERT_GT(running.size(), 1);
    EXPECT_EQ(Nameless(running), QStringList());
    EXPECT_EQ(Nameless(details), QStringList());
}

} // namespace
