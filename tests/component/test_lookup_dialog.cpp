// The lookup dialog over a real SQLite database, offscreen, with the person scripted inside the
// real modal loops: how a lookup returns (Aceptar, Enter, double click, Esc), how it fills itself
// (at once or through the query-by-example), the structure-only open, the variables, the titles,
// the date format, and the searches of the pick list.
#include "lookup/DLLUFORM.h"

#include "db/DataSource.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/Edit.h"
#include "vcl/Label.h"
#include "vcl/ScriptedDialogs.h"
#include "veltra/SClientDataSet.h"
#include "veltra/SDCOMConnection.h"
#include "veltra/SessionGlobals.h"
#include "veltra/VLDBQbe.h"
#include "veltra/VPField.h"
#include "veltra/VeltraDBgrid.h"
#include "veltra/VlCmbCodigo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Company 1 has seven prototypes (one without a name); company 2 has one that no lookup of
// company 1 may list. GN_EMPRE gives a numeric column with a null.
const QString kRows = QStringLiteral(R"(
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES
  (1, 1, 'Base Operativa'), (1, 5, 'Aprendices'), (1, 12, 'Servicios'),
  (1, 25, 'ADMINISTRATIVOS'), (1, 30, 'administración'), (1, 40, NULL), (1, 120, 'Temporales'),
  (2, 7, 'De la otra empresa');
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES
  (1, 'Brivanta', NULL), (2, 'Otra', 900123456);
)");

// The main form's prototype statement, ordered here so that "the first match" is one row.
const QString kPrototipos = QStringLiteral(
    " SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE (COD_EMPR = 1) ORDER BY COD_PROT");

// Records the statement of every opening of a dataset.
struct Openings {
    explicit Openings(db::DataSet* dataSet) {
        source.SetDataSet(dataSet);
        QObject::connect(&source, &db::DataSource::StateChanged, [this, dataSet] {
            if (dataSet->Active())
                statements << dataSet->CommandText();
        });
    }
    db::DataSource source;
    QStringList statements;
};

class LookupDialog : public testing::Test {
protected:
    void SetUp() override {
        testenv::PinFormatSettings();
        dir = testenv::NewTempDir();
        gStProtocolo = QStringLiteral("sqlite");
        gStParSrv = testdb::SqliteFromSchema(dir->path(), kRows);
        gStAliasCnx.clear();
        gStParUsu.clear();
        gStParPas.clear();
        vcl::Application().SetTag(1);

        conexion = std::make_unique<veltra::SDCOMConnection>();
        conexion->SetServerName(QStringLiteral("VNmIRbto.VNmIRbtoDmr"));
        owner = std::make_unique<QWidget>();
        boton = new veltra::TVPField(owner.get(), QStringLiteral("VPFieldCodProt"));
        boton->SetConexion(conexion.get());
        boton->SetSQL({kPrototipos});
        boton->SetVariables({QStringLiteral("COD_PROT")});
        boton->SetValores({QStringLiteral("previo")});
        boton->SetTitulo(QStringLiteral("Prototipos"));

        vcl::Application().CreateForm(Captura);
    }

    void TearDown() override {
        delete Captura;
        EXPECT_EQ(Captura, nullptr);
        EXPECT_TRUE(dialogs->Failures().isEmpty()) << dialogs->Failures().join(u'\n').toStdString();
        EXPECT_TRUE(dialogs->QueuesEmpty());
        rtl::ResetClock();
    }

    // The lookup, with the scripts of the modal forms it shows in order.
    bool Lookup(std::initializer_list<vcl::ScriptedDialogs::TFormScript> scripts) {
        for (const auto& s : scripts)
            dialogs->QueueModalScript(s);
        return Captura->CapturarCampo(boton);
    }

    static int Codigo() {
        return Captura->CdsTmp->FieldByName(QStringLiteral("COD_PROT"))->AsInteger();
    }
    static void Escape() { QTest::keyClick(Captura->edtBusqueda, Qt::Key_Escape); }
    // Clicks into the search box and types there, as the person does.
    static void Escribir(const QString& keys) {
        QTest::mouseClick(Captura->edtBusqueda, Qt::LeftButton);
        QTest::keyClicks(Captura->edtBusqueda, keys);
    }
    // Picks a column of the chooser as the person does, by the keyboard.
    static void ElegirColumna(int index) {
        while (Captura->CmbCampos->ItemIndex() < index)
            QTest::keyClick(Captura->CmbCampos, Qt::Key_Down);
    }
    QStringList MessageTexts() const {
        QStringList texts;
        for (const auto& box : dialogs->MessageBoxes())
            texts << box.Text;
        return texts;
    }

    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<veltra::SDCOMConnection> conexion;
    std::unique_ptr<QWidget> owner;
    veltra::TVPField* boton = nullptr;
};

// The grid row of the prototype with that code.
int FilaDe(int codigo) {
    db::DataSet* ds = Captura->CdsTmp;
    const db::Field* f = ds->FieldByName(QStringLiteral("COD_PROT"));
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (f->AsStringAt(r) == QString::number(codigo))
            return r;
    return -1;
}

void DobleClicEnFila(int fila) {
    auto* grid = Captura->DBGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(fila, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

TEST_F(LookupDialog, ReturnsTheChosenRowByAceptarEnterAndDoubleClickAndNothingByEsc) {
    struct Row {
        const char* name;
        std::function<void()> act; // with the row of code 25 current
        bool result;
        QStringList valores;
    };
    const Row rows[] = {
        {"Aceptar",
         [] { QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton); },
         true,
         {"25"}},
        {"Enter in the search box",
         [] { QTest::keyClick(Captura->edtBusqueda, Qt::Key_Return); },
         true,
         {"25"}},
        {"double click on the row of code 12", [] { DobleClicEnFila(FilaDe(12)); }, true, {"12"}},
        {"Esc", [] { Escape(); }, false, {"previo"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boton->SetValores({QStringLiteral("previo")});
        const bool result = Lookup({[&](vcl::TForm&) {
            Escribir(QStringLiteral("25"));
            ASSERT_EQ(Codigo(), 25);
            row.act();
        }});
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(boton->Valores(), row.valores);
        EXPECT_FALSE(Captura->CdsTmp->Active());
        EXPECT_FALSE(Captura->isVisible());
    }
}

TEST_F(LookupDialog, Tag0ListsAtOnceAnyOtherTagOpensTheQueryByExampleFirst) {
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 15) + 0.5; });
    Openings openings(Captura->CdsTmp);

    // Tag 0: the structure-only open, then every row of the company.
    EXPECT_FALSE(Lookup({[&](vcl::TForm& form) {
        EXPECT_EQ(&form, Captura);
        EXPECT_EQ(Captura->CdsTmp->RecordCount(), 7);
        EXPECT_TRUE(Captura->BitBtnAceptar->isEnabled());
        EXPECT_EQ(Captura->Caption(), "Prototipos");
        EXPECT_EQ(Captura->LblVersion->Caption(), "Versión 24.0 2024");
        EXPECT_FALSE(Captura->VLDBQbe1->Flat());
        EXPECT_EQ(Captura->CmbCampos->ItemIndex(), 0);
        Escape();
    }}));
    ASSERT_EQ(openings.statements.size(), 2);
    EXPECT_TRUE(openings.statements[0].contains(" AND 1=0"));
    EXPECT_FALSE(openings.statements[1].contains("1=0"));

    // Tag 1: the editor comes first; cancelled, the grid keeps the structure-only result.
    openings.statements.clear();
    boton->SetTag(1);
    EXPECT_FALSE(Lookup({[](vcl::TForm& editor) {
                             EXPECT_EQ(editor.objectName(), "FrmQbeEditor");
                             EXPECT_FALSE(Captura->isVisible());
                             QTest::keyClick(&editor, Qt::Key_Escape);
                         },
                         [](vcl::TForm&) {
                             EXPECT_EQ(Captura->CdsTmp->RecordCount(), 0);
                             EXPECT_FALSE(Captura->BitBtnAceptar->isEnabled());
                             Escape();
                         }}));
    EXPECT_EQ(openings.statements.size(), 1);

    // Tag 1 with a condition: only the rows it selects.
    boton->SetValores({});
    EXPECT_TRUE(Lookup({[](vcl::TForm& editor) {
                            auto* valor = editor.findChild<vcl::TEdit*>("EdtValor_NOM_PROT");
                            ASSERT_NE(valor, nullptr);
                            valor->SetText(QStringLiteral("servicios"));
                            QTest::keyClick(valor, Qt::Key_Return);
                        },
                        [](vcl::TForm&) {
                            EXPECT_EQ(Captura->CdsTmp->RecordCount(), 1);
                            QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton);
                        }}));
    EXPECT_EQ(boton->Valores(), QStringList{"12"});
}

TEST_F(LookupDialog, StructureOnlyOpenAddsAndOrWhereAfterScanningForWhere) {
    struct Row {
        const char* name;
        QStringList sql;
        int tag;
        const char* condicion;
    };
    const Row rows[] = {
        {"the prototype statement", {kPrototipos}, 1, " AND 1=0"},
        {"no WHERE",
         {"SELECT COD_PROT, NOM_PROT FROM NM_TPROT ORDER BY COD_PROT"},
         0,
         " WHERE 1=0"},
        {"a lower-case where on a later line",
         {"SELECT COD_PROT, NOM_PROT", "FROM NM_TPROT", "where COD_EMPR = 1"},
         1,
         " AND 1=0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Openings openings(Captura->CdsTmp);
        boton->SetSQL(row.sql);
        EXPECT_FALSE(Lookup({[](vcl::TForm&) { Escape(); }}));
        EXPECT_EQ(Captura->VLDBQbe1->Tag(), row.tag);
        ASSERT_EQ(openings.statements.size(), 2);
        EXPECT_TRUE(openings.statements[0].contains(row.condicion))
            << openings.statements[0].toStdString();
        EXPECT_EQ(openings.statements[0].count("1=0"), 1);
    }

    // Letters WHERE inside a longer word count as well: AND goes into a statement without a
    // WHERE clause, the server refuses it, and the error leaves before the dialog is shown.
    boton->SetSQL({"SELECT COD_PROT AS ANYWHERE_COD FROM NM_TPROT"});
    EXPECT_THROW(Captura->CapturarCampo(boton), rtl::Exception);
    EXPECT_EQ(Captura->VLDBQbe1->Tag(), 1);
    EXPECT_TRUE(Captura->CdsTmp->CommandText().contains(" AND 1=0"));
    EXPECT_FALSE(Captura->isVisible());

    // The dialog serves the next lookup after that error.
    boton->SetSQL({kPrototipos});
    EXPECT_TRUE(
        Lookup({[](vcl::TForm&) { QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton); }}));
    EXPECT_EQ(boton->Valores(), QStringList{"1"});
}

TEST_F(LookupDialog, VariablesAreTrimmedUpperCasedAndReplaceValores) {
    struct Row {
        const char* name;
        QStringList variables;
        QStringList antes;
        QStringList valores;
        QStringList variablesDespues;
        QStringList mensajes;
    };
    const Row rows[] = {
        {"mixed case with blanks",
         {"cod_prot ", " Nom_Prot"},
         {"x"},
         {"30", "administración"},
         {"COD_PROT", "NOM_PROT"},
         {}},
        {"three values become one", {"COD_PROT"}, {"a", "b", "c"}, {"30"}, {"COD_PROT"}, {}},
        {"a blank third line",
         {"COD_PROT", "NOM_PROT", "  "},
         {"x"},
         {"30", "administración"},
         {"COD_PROT", "NOM_PROT", "  "},
         {"[Error en VARIABLES][Linea (3) vacia ]"}},
        {"a blank first line keeps Valores",
         {"", "COD_PROT"},
         {"x", "y"},
         {"x", "y"},
         {"", "COD_PROT"},
         {"[Error en VARIABLES][Linea (1) vacia ]"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = dialogs->MessageBoxes().size();
        boton->SetVariables(row.variables);
        boton->SetValores(row.antes);
        EXPECT_TRUE(Lookup({[](vcl::TForm&) {
            Escribir(QStringLiteral("30"));
            QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton);
        }}));
        EXPECT_EQ(boton->Valores(), row.valores);
        EXPECT_EQ(Captura->Variables(), row.variablesDespues);
        EXPECT_EQ(MessageTexts().mid(before), row.mensajes);
    }
}

// A double click whose gathering of values fails (a column the statement does not return) shows
// the error and leaves the dialog open, not accepted: Esc then returns nothing. A blank Variables
// line is a message, not an error, and the double click still closes the dialog as accepted.
TEST_F(LookupDialog, DoubleClickThatCannotGatherItsValuesStaysOpen) {
    struct Row {
        const char* name;
        QStringList variables;
        bool open; // after the double click
        bool result;
        QStringList valores;
        int errors, messages;
    };
    const Row rows[] = {
        {"a column that is not there", {"COD_PROT", "NO_HAY"}, true, false, {"previo"}, 1, 0},
        {"a blank line", {"COD_PROT", " "}, false, true, {"12"}, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype errors = dialogs->ErrorBoxes().size();
        const qsizetype messages = dialogs->MessageBoxes().size();
        boton->SetVariables(row.variables);
        boton->SetValores({QStringLiteral("previo")});
        bool open = false;
        const bool result = Lookup({[&](vcl::TForm&) {
            DobleClicEnFila(FilaDe(12));
            // A closing dialog has a modal result; one that stays open has none yet.
            open = Captura->ModalResult() == vcl::mrNone;
            if (open)
                Escape();
        }});
        EXPECT_EQ(open, row.open);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(boton->Valores(), row.valores);
        EXPECT_EQ(dialogs->ErrorBoxes().size() - errors, row.errors);
        EXPECT_EQ(dialogs->MessageBoxes().size() - messages, row.messages);
    }
}

TEST_F(LookupDialog, TitlesNameHeadersAndChooserOrAreReportedAtEachOpening) {
    struct Row {
        const char* name;
        QStringList titulos;
        QStringList cabeceras;
        QStringList entradas;
        int mensajes;
    };
    const Row rows[] = {
        {"no titles", {}, {"COD_PROT", "NOM_PROT"}, {"COD_PROT", "NOM_PROT"}, 0},
        {"two titles", {"Código", "Nombre"}, {"Código", "Nombre"}, {"Código", "Nombre"}, 0},
        {"three titles for two columns",
         {"Código", "Nombre", "Sobra"},
         {"COD_PROT", "NOM_PROT"},
         {"Código", "Nombre"},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = dialogs->MessageBoxes().size();
        boton->SetTitulos(row.titulos);
        EXPECT_FALSE(Lookup({[&](vcl::TForm&) {
            QStringList cabeceras;
            for (int c = 0; c < 2; ++c)
                cabeceras << Captura->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(cabeceras, row.cabeceras);
            EXPECT_EQ(Captura->CmbCampos->Items(), row.entradas);
            EXPECT_EQ(Captura->CmbCampos->Codigos(), (QStringList{"COD_PROT", "NOM_PROT"}));
            Escape();
        }}));
        const auto boxes = dialogs->MessageBoxes().mid(before);
        ASSERT_EQ(boxes.size(), row.mensajes);
        for (const auto& box : boxes)
            EXPECT_EQ(box.Text, "[Error en TITULOS][Falta definicion de titulos]");
    }
}

TEST_F(LookupDialog, BlankShortDateFormatBecomesDayMonthYear) {
    struct Row {
        const char* name;
        QString formato;
        QString despues;
    };
    const Row rows[] = {
        {"empty", "", "dd/MM/yyyy"},
        {"blanks", "   ", "dd/MM/yyyy"},
        {"kept", "yyyy/mm/dd", "yyyy/mm/dd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rtl::FormatSettings().ShortDateFormat = row.formato;
        EXPECT_FALSE(Lookup({[](vcl::TForm&) { Escape(); }}));
        EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, row.despues);
        EXPECT_EQ(Captura->VLDBQbe1->FormatoFecha(), row.despues);
    }
}

TEST_F(LookupDialog, IncrementalSearchMovesToTheFirstMatchAndRefusesWhatIsNoValue) {
    struct Step {
        QString keys;
        QString caja; // the search box afterwards
        int codigo;   // the current row afterwards
        bool rechazo; // refused: the value box is emptied
    };
    struct Row {
        const char* name;
        int columna; // 0 COD_PROT (16-bit), 1 NOM_PROT (text)
        int desde;   // the code current before typing
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"text column",
         1,
         120,
         {{"a", "a", 5, false}, {"d", "ad", 25, false}, {"z", "adz", 25, false}}},
        {"16-bit column",
         0,
         120,
         {{"1", "1", 1, false}, {"2", "12", 12, false}, {"x", "12", 12, true}}},
        {"a letter into the empty box of a number", 0, 30, {{"x", "", 30, true}}},
        {"outside 16 bits", 0, 30, {{"3276", "3276", 30, false}, {"8", "3276", 30, true}}},
        {"a null name in the current row searches the text", 1, 40, {{"b", "b", 1, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Lookup({[&](vcl::TForm&) {
            ElegirColumna(row.columna);
            ASSERT_EQ(Captura->CmbCampos->ItemIndex(), row.columna);
            Captura->CdsTmp->Locate(QStringLiteral("COD_PROT"), row.desde);
            for (const Step& step : row.steps) {
                SCOPED_TRACE(step.keys.toStdString());
                Captura->edtValor->SetText(QStringLiteral("9"));
                Escribir(step.keys);
                EXPECT_EQ(Captura->edtBusqueda->Text(), step.caja);
                EXPECT_EQ(Codigo(), step.codigo);
                EXPECT_EQ(Captura->edtValor->Text(), step.rechazo ? "" : "9");
            }
            Escape();
        }}));
    }
}

TEST_F(LookupDialog, ValueSearchPutsTheValueIntoTheSearchBox) {
    EXPECT_FALSE(Lookup({[](vcl::TForm&) {
        Captura->edtValor->SetText(QStringLiteral("25"));
        QTest::mouseClick(Captura->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(Captura->edtBusqueda->Text(), "25");
        EXPECT_EQ(Codigo(), 25);

        // The same value again changes no text, so nothing is searched.
        Captura->CdsTmp->First();
        QTest::mouseClick(Captura->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(Codigo(), 1);

        // A refused value gives back the text from before the value search.
        Captura->edtBusqueda->SetText(QString());
        Escribir(QStringLiteral("12"));
        Captura->edtValor->SetText(QStringLiteral("abc"));
        QTest::mouseClick(Captura->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(Captura->edtBusqueda->Text(), "12");
        EXPECT_EQ(Captura->edtValor->Text(), "");
        EXPECT_EQ(Codigo(), 12);
        Escape();
    }}));
}

TEST_F(LookupDialog, ColumnChangeEmptiesBothBoxesAndKeepsTheRow) {
    EXPECT_FALSE(Lookup({[](vcl::TForm&) {
        Escribir(QStringLiteral("30"));
        Captura->edtValor->SetText(QStringLiteral("7"));
        ASSERT_EQ(Codigo(), 30);
        ElegirColumna(1);
        EXPECT_EQ(Captura->CmbCampos->Codigo(), "NOM_PROT");
        EXPECT_EQ(Captura->edtBusqueda->Text(), "");
        EXPECT_EQ(Captura->edtValor->Text(), "");
        EXPECT_EQ(Codigo(), 30);
        Escape();
    }}));
}

// The text that a refused search gives back outlives a lookup but not the load: the next lookup
// still has it, while the dialog of a new load starts without it. A paste changes the box with no
// keystroke before it, so it is refused back to that text.
TEST_F(LookupDialog, RefusedPasteGivesBackTheTextOfThisLoadOnly) {
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    auto pegar = [](const QString& caja, int codigo) {
        return [=](vcl::TForm&) {
            Captura->CdsTmp->Locate(QStringLiteral("COD_PROT"), 30);
            Captura->edtBusqueda->paste();
            EXPECT_EQ(Captura->edtBusqueda->Text(), caja);
            EXPECT_EQ(Codigo(), codigo);
            Escape();
        };
    };
    EXPECT_FALSE(Lookup({[](vcl::TForm&) {
        Escribir(QStringLiteral("12"));
        Escape();
    }}));
    // The same load: the text before the last keystroke, searched again.
    EXPECT_FALSE(Lookup({pegar("1", 1)}));

    // Unloaded and loaded again, as the module's entries do.
    delete Captura;
    vcl::Application().CreateForm(Captura);
    EXPECT_FALSE(Lookup({pegar("", 30)}));
}

TEST_F(LookupDialog, AcceptButtonFollowsTheRowCount) {
    boton->SetTag(1);
    auto consulta = [](const char* campo, const char* valor) {
        return [=](vcl::TForm& editor) {
            auto* edit = editor.findChild<vcl::TEdit*>(QStringLiteral("EdtValor_") + campo);
            ASSERT_NE(edit, nullptr);
            edit->SetText(QString::fromUtf8(valor));
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
    EXPECT_TRUE(Lookup({consulta("NOM_PROT", "ninguno"), [&](vcl::TForm& form) {
                            EXPECT_EQ(Captura->CdsTmp->RecordCount(), 0);
                            EXPECT_FALSE(Captura->BitBtnAceptar->isEnabled());
                            // Enter, a double click and a search do nothing on the empty result.
                            Escribir(QStringLiteral("x"));
                            EXPECT_EQ(Captura->edtBusqueda->Text(), "x");
                            QTest::keyClick(Captura->edtBusqueda, Qt::Key_Return);
                            QTest::mouseDClick(Captura->DBGrid1->viewport(), Qt::LeftButton, {},
                                               QPoint(40, 40));
                            EXPECT_TRUE(form.IsModal());
                            EXPECT_EQ(form.ModalResult(), vcl::mrNone);

                            // Rows arriving from another query enable it again.
                            dialogs->QueueModalScript(consulta("COD_PROT", "5"));
                            Captura->VLDBQbe1->Click();
                            EXPECT_EQ(Captura->CdsTmp->RecordCount(), 1);
                            EXPECT_TRUE(Captura->BitBtnAceptar->isEnabled());
                            QTest::keyClick(Captura->edtBusqueda, Qt::Key_Return);
                        }}));
    EXPECT_EQ(boton->Valores(), QStringList{"5"});
}

TEST_F(LookupDialog, NullsInANumericColumnStillConvertByTheColumnsType) {
    boton->SetSQL({"SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"});
    boton->SetVariables({"NOM_EMPR"});
    EXPECT_TRUE(Lookup({[](vcl::TForm&) {
        ElegirColumna(2);
        ASSERT_TRUE(Captura->CdsTmp->FieldByName("NIT_EMPR")->IsNull());
        Escribir(QStringLiteral("x"));
        EXPECT_EQ(Captura->edtBusqueda->Text(), "");
        Captura->edtValor->SetText(QStringLiteral("900123456"));
        QTest::mouseClick(Captura->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(Captura->CdsTmp->FieldByName("COD_EMPR")->AsInteger(), 2);
        QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton);
    }}));
    EXPECT_EQ(boton->Valores(), QStringList{"Otra"});
}

TEST_F(LookupDialog, WindowLayoutAndTabOrder) {
    EXPECT_EQ(Captura->objectName(), "Captura");
    EXPECT_EQ(Captura->Caption(), ";");
    EXPECT_EQ(Captura->ClientWidth(), 721);
    EXPECT_EQ(Captura->ClientHeight(), 409);
    EXPECT_FALSE(Captura->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Captura->windowFlags() & Qt::WindowSystemMenuHint);
    struct Row {
        const char* name;
        QRect place; // in the form's client area
    };
    const Row rows[] = {
        {"CmbCampos", {13, 23, 190, 21}}, {"edtBusqueda", {203, 23, 356, 21}},
        {"edtValor", {560, 23, 121, 21}}, {"SpeedButton1", {681, 19, 28, 28}},
        {"DBGrid1", {13, 50, 546, 327}},  {"VNavegador1", {291, 378, 268, 28}},
        {"Panel2", {565, 50, 145, 148}},  {"BitBtnAceptar", {591, 63, 92, 29}},
        {"BitBtn2", {591, 94, 92, 29}},   {"VLDBQbe1", {591, 126, 92, 29}},
        {"BitBtn3", {591, 157, 92, 29}},  {"sistemas", {565, 199, 145, 117}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* w = Captura->findChild<QWidget*>(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(QRect(w->mapTo(Captura, QPoint(0, 0)), w->size()), row.place);
    }

    EXPECT_FALSE(Lookup({[](vcl::TForm&) {
        QStringList order;
        QWidget* w = Captura->BitBtnAceptar;
        do {
            if (!w->objectName().isEmpty() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Captura->BitBtnAceptar && order.size() < 20);
        // The query button takes the focus too, after the panel's numbered buttons.
        EXPECT_EQ(order, (QStringList{"BitBtnAceptar", "BitBtn2", "BitBtn3", "VLDBQbe1",
                                      "CmbCampos", "edtBusqueda", "edtValor", "DBGrid1"}));
        Escape();
    }}));
}
