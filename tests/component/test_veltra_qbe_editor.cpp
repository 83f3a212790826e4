// The query-by-example button with its condition editor, driven by a script inside the editor's
// real modal loop, on the movement preview of a real database through the application server: the
// conditions chosen reopen the dataset and stay in its statement, the parameters are filled
// before the open, a bad value is reported in the editor with nothing run, and cancel changes
// nothing.
#include "VeltraSession.h"

#include "rtl/DateTime.h"
#include "vcl/Buttons.h"
#include "vcl/ComboBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "veltra/QbeEditor.h"
#include "veltra/SClientDataSet.h"
#include "veltra/SDCOMConnection.h"
#include "veltra/VLDBQbe.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The text ends inside a finished WHERE with no ORDER BY, so a condition that starts with " AND"
// can simply be appended. Both date parameters need values before the dataset can run it.
const QStringList kPreview = {
    "SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,",
    "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,",
    "CAM_RELA",
    "FROM NM_NCMOV",
    "WHERE (FEC_PROC >= :P_FEC_INIC) AND",
    "(FEC_PROC <= :P_FEC_FINA)",
};

// Each line gets its own CRLF, the last one included, so {"a", "b"} becomes "a\r\nb\r\n". The
// tests compare CommandText with this result character by character, so the trailing line break
// matters.
QString Joined(const QStringList& lines) {
    QString text;
    for (const QString& l : lines)
        text += l + "\r\n";
    return text;
}

// One row of the editor as a person fills it.
struct Entry {
    // The column name, not the label on screen, because the names of the row's controls are
    // derived from it.
    QString field;
    // The operator's caption exactly as the combo lists it; Fill looks it up by text.
    QString op;
    // Typed as raw text, before the editor reads it as a number or a date.
    QString value;
};

// Fills the rows and presses Aceptar, as the person would.
void Fill(vcl::TForm& form, const QList<Entry>& entries) {
    // A failed ASSERT returns from Fill only; the script that called it carries on and still
    // presses its button.
    for (const Entry& e : entries) {
        auto* op = form.findChild<vcl::TComboBox*>(veltra::TQbeEditor::OperatorComboName(e.field));
        auto* value = form.findChild<vcl::TEdit*>(veltra::TQbeEditor::ValueEditName(e.field));
        ASSERT_TRUE(op && value) << e.field.toStdString();
        // indexOf gives -1 for a caption that the field's type does not offer, so the index is
        // checked before it is selected.
        const int index = int(op->Items().indexOf(e.op));
        ASSERT_GE(index, 0) << e.op.toStdString();
        op->SetItemIndex(index);
        value->setFocus();
        // The editor may open with the value of the previous use, so everything is selected first
        // and the typing replaces it. Without this, 5105 typed over an offered 2370 would be mixed
        // with it.
        value->selectAll();
        QTest::keyClicks(value, e.value);
        // Confirms that the edit took every key unchanged, so a later mismatch comes from how the
        // value is read and not from the typing.
        ASSERT_EQ(value->Text(), e.value);
    }
}

// Finds the button by object name and sends a real click. The click is handled before this
// returns, so a script can inspect the form on its next line.
void Press(vcl::TForm& form, const char* button) {
    QTest::mouseClick(form.findChild<QWidget*>(QLatin1String(button)), Qt::LeftButton);
}

// Runs each test once per database backend with a connected session, a closed dataset that has its
// fields but no rows yet, and a button wired to both. Tests queue a script for the editor, click
// the button, then compare the statement, the rows and the recorded setups.
class QbeEditor : public veltratest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        host.SetClientSize(400, 200);
        conn.SetServerName(veltratest::kServerName);
        conn.Open();
        ds.setObjectName(QStringLiteral("QryNmIRbto"));
        ds.SetRemoteServer(&conn);
        ds.SetProviderName(QStringLiteral("DtsPNmIRbto"));
        ds.SetSQL(kPreview);
        using T = db::FieldType;
        // The fields are declared by hand so that the editor has rows and labels even before the
        // first open. The type matters too: it selects the operators offered and how the value is
        // written, quoted for String and bare for Smallint and Float.
        ds.AddField("COD_CONT", T::Smallint, 0, "Contabilización");
        ds.AddField("FEC_PROC", T::DateTime, 0, "Fecha");
        ds.AddField("COD_IPRO", T::Smallint, 0, "Proceso");
        ds.AddField("COD_CUEN", T::String, 30, "Cuenta");
        ds.AddField("TIP_CONT", T::String, 1, "Tipo Contabilización");
        ds.AddField("VAL_TRAN", T::Float, 0, "Valor");
        ds.AddField("NAT_TRAN", T::String, 1, "Naturaleza");
        ds.AddField("COD_TREL", T::String, 30, "Tercero Relacionado");
        ds.AddField("CCO_RELA", T::String, 30, "Centro de Costos Relacionado");
        ds.AddField("CAM_RELA", T::String, 20, "Campo Relacionado");
        // The company the requests carry. The movements expected throughout these tests are those
        // of company 1.
        vcl::Application().SetTag(1);

        qbe = new veltra::TVLDBQbe(&host, QStringLiteral("VLDBQbe1"));
        // With Tag 1 the conditions begin with " AND", which suits a statement that already has
        // its WHERE. The last test covers Tag 0.
        qbe->SetTag(1);
        qbe->SetDataset(&ds);
        qbe->OnSetupParametros = [this] {
            // The snapshot is taken before the parameters are touched, so it shows the dataset as
            // the handler received it: whether it was open and which statement it held.
            setups << SetupSeen{ds.Active(), ds.CommandText()};
            // This is the only place where the fixture gives the parameters their values, so every
            // open of the preview depends on the button calling this handler. The upper limit is
            // midnight at the start of 31 January.
            ds.ParamByName("P_FEC_INIC").SetAsDateTime(rtl::EncodeDate(2021, 1, 1));
            ds.ParamByName("P_FEC_FINA").SetAsDateTime(rtl::EncodeDate(2021, 1, 31));
        };
    }

    // Identifies the fetched rows by their amounts. The preview has no ORDER BY and the engines
    // may return rows in different orders, so the list is sorted before it is compared. The walk
    // leaves the cursor at the end.
    QList<double> Values() {
        QList<double> v;
        for (ds.First(); !ds.Eof(); ds.Next())
            v << ds.FieldByName("VAL_TRAN")->AsFloat();
        std::sort(v.begin(), v.end());
        return v;
    }
    // The connection's running count of executions; tests compare it before and after an action to
    // tell whether anything ran.
    int Executed() const { return conn.GetConnection().ExecuteCount(); }

    // One call of the setup handler, as seen on entry.
    struct SetupSeen {
        bool active;
        QString commandText;
    };
    vcl::TForm host;
    veltra::SDCOMConnection conn;
    veltra::SClientDataSet ds;
    veltra::TVLDBQbe* qbe = nullptr;
    QList<SetupSeen> setups;
};

TEST_P(QbeEditor, ConditionsChosenReopenThePreviewAndStayInItsStatement) {
    struct Case {
        const char* name;
        QList<Entry> entries;
        QString conditions; // what the statement holds after the base
        QList<double> values;
    };
    // The January rows are 98000, 250000.5 and 1500000. The quote in O'Neil is doubled, and the
    // text :P_FEC_INIC has to stay a literal instead of being bound as the parameter of that name.
    // 1e6 is written out as 1000000. The two larger amounts are dated exactly 31/01 at midnight:
    // the base's upper limit admits them, while "before 31/01/2021" leaves only 98000.
    const Case cases[] = {
        {"account begins with",
         {{"COD_CUEN", "Empieza por", "5105"}},
         " AND (COD_CUEN LIKE '5105%' ESCAPE '!')",
         {250000.5, 1500000}},
        {"amount greater",
         {{"VAL_TRAN", "Mayor que", "100000"}},
         " AND (VAL_TRAN > 100000)",
         {250000.5, 1500000}},
        {"two texts, one with a quote",
         {{"TIP_CONT", "Igual a", "A"}, {"COD_TREL", "Igual a", "O'Neil"}},
         " AND (TIP_CONT = 'A') AND (COD_TREL = 'O''Neil')",
         {98000}},
        {"a value that looks like a parameter",
         {{"CAM_RELA", "Igual a", ":P_FEC_INIC"}},
         " AND (CAM_RELA = ':P_FEC_INIC')",
         {98000}},
        {"date before",
         {{"FEC_PROC", "Menor que", "31/01/2021"}},
         " AND (FEC_PROC < '2021-01-31 00:00:00')",
         {98000}},
        {"integer and decimal",
         {{"COD_CONT", "Igual a", "10"}, {"VAL_TRAN", "Menor que", "1e6"}},
         " AND (COD_CONT = 10) AND (VAL_TRAN < 1000000)",
         {250000.5}},
        {"nothing filled: the statement alone", {}, "", {98000, 250000.5, 1500000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setups.clear();
        qbe->Inicializar(false); // each case on its own, without the previous conditions
        // Expectations inside a script count for nothing if the editor never opens, so the flag
        // proves that it ran.
        bool ran = false;
        // The script is queued before the click because Click does not return until the editor
        // closes. That is also why it can capture locals by reference.
        dialogs->QueueModalScript([&](vcl::TForm& form) {
            ran = true;
            EXPECT_TRUE(form.IsModal());
            Fill(form, c.entries);
            Press(form, "BtnAceptar");
        });
        qbe->Click();
        EXPECT_TRUE(ran);
        const QString expected = Joined(kPreview) + c.conditions;
        EXPECT_EQ(ds.CommandText(), expected);
        ASSERT_TRUE(ds.Active());
        EXPECT_EQ(Values(), c.values);
        // The parameters were filled once, on the closed dataset that already held the conditions.
        ASSERT_EQ(setups.size(), 1);
        EXPECT_FALSE(setups[0].active);
        EXPECT_EQ(setups[0].commandText, expected);
    }
    // Every value above was acceptable, so no case may have raised a message.
    EXPECT_TRUE(dialogs->MessageBoxes().isEmpty());
}

TEST_P(QbeEditor, RowsShowTheFieldsWithTheirLabelsAndTheOperatorsOfTheirType) {
    QStringList labels, amountOps, accountOps;
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        // One label per dataset field, found by a name built from the field name, and collected in
        // field order.
        for (const db::Field* f : ds.Fields())
            labels << form.findChild<vcl::TLabel*>("LblCampo_" + f->FieldName())->Caption();
        amountOps = form.findChild<vcl::TComboBox*>("CmbOperador_VAL_TRAN")->Items();
        accountOps = form.findChild<vcl::TComboBox*>("CmbOperador_COD_CUEN")->Items();
        Press(form, "BtnCancelar");
    });
    qbe->Click();
    EXPECT_EQ(labels,
              (QStringList{"Contabilización", "Fecha", "Proceso", "Cuenta", "Tipo Contabilización",
                           "Valor", "Naturaleza", "Tercero Relacionado",
                           "Centro de Costos Relacionado", "Campo Relacionado"}));
    // A text field offers the full list of captions, while a number lacks the text matches such as
    // "Empieza por" and "Contiene".
    EXPECT_EQ(accountOps, veltra::QbeOperatorCaptions());
    EXPECT_EQ(amountOps, (QStringList{"Igual a", "Diferente de", "Mayor que", "Menor que",
                                      "Mayor o igual a", "Menor o igual a", "Está vacío"}));
}

TEST_P(QbeEditor, BadValueIsReportedInTheEditorAndNothingRuns) {
    struct Case {
        const char* name;
        Entry entry;
        QString message;
    };
    // Messages name the field by its label, not its column. Numbers take a decimal point, so 12,5
    // is refused. 31/02/2021 has the right shape but no such day exists. "1 OR 1=1" must be an
    // integer as a whole; its leading 1 is not enough.
    const Case cases[] = {
        {"decimal comma",
         {"VAL_TRAN", "Mayor que", "12,5"},
         "El valor \"12,5\" del campo \"Valor\" no es un número válido."},
        {"impossible date",
         {"FEC_PROC", "Igual a", "31/02/2021"},
         "El valor \"31/02/2021\" del campo \"Fecha\" no es una fecha válida (dd/mm/aaaa)."},
        {"SQL in a number",
         {"COD_CONT", "Igual a", "1 OR 1=1"},
         "El valor \"1 OR 1=1\" del campo \"Contabilización\" no es un número entero válido."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setups.clear();
        // The recorded boxes pile up over the cases, so each case checks for exactly one more than
        // before.
        const int boxesBefore = int(dialogs->MessageBoxes().size());
        const int executedBefore = Executed();
        bool stayedOpen = false;
        dialogs->QueueModalScript([&](vcl::TForm& form) {
            // The second entry is valid and typed last, which leaves the focus on COD_CUEN. The
            // focus check below therefore shows that the editor moved it back to the bad value.
            Fill(form, {c.entry, {"COD_CUEN", "Contiene", "05"}});
            Press(form, "BtnAceptar");
            // mrNone means that no button has ended the modal loop. It has to be read here, while
            // the editor is still open.
            stayedOpen = form.isVisible() && form.IsModal() && form.ModalResult() == vcl::mrNone;
            // The value that needs correcting has the focus.
            EXPECT_EQ(form.focusWidget(),
                      form.findChild<QWidget*>(veltra::TQbeEditor::ValueEditName(c.entry.field)));
            // The refused Aceptar left the editor open, so the script must close it or Click would
            // not return.
            Press(form, "BtnCancelar");
        });
        qbe->Click();
        EXPECT_TRUE(stayedOpen);
        const auto boxes = dialogs->MessageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.last().Text, c.message);
        EXPECT_EQ(boxes.last().Caption, QStringLiteral("Consulta por Ejemplo"));
        EXPECT_EQ(Executed(), executedBefore);
        EXPECT_TRUE(setups.isEmpty());
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.CommandText(), Joined(kPreview));
    }
}

TEST_P(QbeEditor, CancelLeavesTheOpenPreviewAsItWas) {
    // Opens the plain base statement first, so that cancelling has an open dataset and fetched
    // rows to preserve.
    qbe->Vquery(QString());
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.RecordCount(), 3);
    // The open above already went through the setup handler; clearing its record leaves only what
    // the click may cause.
    setups.clear();
    const int executedBefore = Executed();
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        Fill(form, {{"VAL_TRAN", "Mayor que", "100000"}});
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    qbe->Click();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.CommandText(), Joined(kPreview));
    EXPECT_EQ(Executed(), executedBefore);
    EXPECT_TRUE(setups.isEmpty());
}

TEST_P(QbeEditor, EachUseStartsFromTheBaseStatementAndOffersTheLastConditions) {
    // A condition that no row meets still opens the dataset, giving all ten columns and no rows.
    qbe->Vquery(" AND 1=0");
    EXPECT_EQ(ds.CommandText(), Joined(kPreview) + " AND 1=0");
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 10);

    dialogs->QueueModalScript([&](vcl::TForm& form) {
        Fill(form, {{"COD_CUEN", "Empieza por", "2370"}});
        Press(form, "BtnAceptar");
    });
    qbe->Click();
    // The " AND 1=0" is gone: conditions are added to the base, not to the text of the last run.
    EXPECT_EQ(ds.CommandText(), Joined(kPreview) + " AND (COD_CUEN LIKE '2370%' ESCAPE '!')");
    EXPECT_EQ(Values(), QList<double>{98000});

    QString offered;
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        // Read before Fill, which types over it.
        offered = form.findChild<vcl::TEdit*>("EdtValor_COD_CUEN")->Text();
        Fill(form, {{"COD_CUEN", "Empieza por", "5105"}});
        Press(form, "BtnAceptar");
    });
    qbe->Click();
    EXPECT_EQ(offered, QStringLiteral("2370"));
    EXPECT_EQ(ds.CommandText(), Joined(kPreview) + " AND (COD_CUEN LIKE '5105%' ESCAPE '!')");
    EXPECT_EQ(Values(), (QList<double>{250000.5, 1500000}));

    // A statement that the program puts into the dataset is the next base.
    ds.Close();
    ds.SetSQL(QStringList(kPreview) << "AND (TIP_CONT = 'N')");
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        offered = form.findChild<vcl::TEdit*>("EdtValor_COD_CUEN")->Text();
        Fill(form, {{"NAT_TRAN", "Igual a", "D"}});
        Press(form, "BtnAceptar");
    });
    qbe->Click();
    // The new statement brings a new base, and the conditions remembered for the old one are no
    // longer offered.
    EXPECT_EQ(offered, QString());
    EXPECT_EQ(ds.CommandText(),
              Joined(QStringList(kPreview) << "AND (TIP_CONT = 'N')") + " AND (NAT_TRAN = 'D')");
    EXPECT_EQ(Values(), QList<double>{1500000});
}

// Refrescar off leaves an open dataset whose statement stays the same; on, it is fetched again.
// A date typed in the button's own format is read in it once UsarFormatoFecha is on.
TEST_P(QbeEditor, RefrescarAndTheButtonsDateFormat) {
    // Both passes of the loop need a dataset already open on this same statement, since that is
    // the case Refrescar decides.
    qbe->Vquery(QString());
    for (const bool refrescar : {true, false}) {
        qbe->SetRefrescar(refrescar);
        const int before = Executed();
        setups.clear();
        qbe->Vquery(QString());
        // The counts separate a real fetch from a dataset left alone: one execution and one setup
        // with it on, none of either with it off.
        EXPECT_EQ(Executed(), before + (refrescar ? 1 : 0)) << refrescar;
        EXPECT_EQ(setups.size(), refrescar ? 1 : 0) << refrescar;
        EXPECT_TRUE(ds.Active());
    }
    qbe->SetRefrescar(true);
    qbe->SetFormatoFecha("yyyy/mm/dd");
    qbe->SetUsarFormatoFecha(true);
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        Fill(form, {{"FEC_PROC", "Igual a", "2021/01/15"}});
        Press(form, "BtnAceptar");
    });
    qbe->Click();
    // The format governs only how typed text is read. 2021/01/15 reaches the statement in the same
    // year-month-day literal that a dd/mm/aaaa date produces.
    EXPECT_EQ(ds.CommandText(), Joined(kPreview) + " AND (FEC_PROC = '2021-01-15 00:00:00')");
    EXPECT_EQ(Values(), QList<double>{98000});
}

// A backslash before a quote stays two characters of one literal even on a server whose
// string literals would take backslash escapes.
TEST_P(QbeEditor, BackslashAndQuoteStayInsideTheLiteral) {
    if (IsPg()) {
        // PostgreSQL applies a database-level setting to new sessions only, so the connection is
        // closed before the change and opened again after it.
        conn.Close();
        pg->Exec("ALTER DATABASE " + pg->dbName + " SET standard_conforming_strings = off");
        conn.Open();
    }
    // As typed, the value is x\' OR 1=1 -- with a single backslash.
    const QString value = "x\\' OR 1=1 --";
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        Fill(form, {{"COD_TREL", "Igual a", value}});
        Press(form, "BtnAceptar");
    });
    qbe->Click();
    // The quote is doubled and the backslash stays as it is. If the server read \' as an escaped
    // quote, the second quote would end the literal and the OR would join the statement, bringing
    // back rows. No rows means the whole value was compared as text.
    EXPECT_EQ(ds.CommandText(), Joined(kPreview) + " AND (COD_TREL = 'x\\'' OR 1=1 --')");
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
}

// Tag 0: the first condition brings the WHERE, before the statement's ORDER BY; the conditions
// follow the order of the fields; with SQLUpperCase text compares without regard to case on both
// engines.
TEST_P(QbeEditor, WithoutWhereTheConditionsComeBeforeTheOrdering) {
    // Declared before the button that points to it, so the button is destroyed first.
    veltra::SClientDataSet cds;
    cds.SetRemoteServer(&conn);
    cds.SetProviderName("DtsPTemporal");
    // Ends in an ORDER BY and a line break, so conditions cannot just be appended; they have to go
    // in before the ordering.
    cds.SetCommandText("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR DESC\r\n");
    veltra::TVLDBQbe lookupQbe(&host, "VLDBQbe2");
    lookupQbe.SetDataset(&cds);
    lookupQbe.SetTag(0);
    lookupQbe.SetSQLUpperCase(true);
    lookupQbe.SetPermiteFiltro(false);
    lookupQbe.Inicializar(false);
    lookupQbe.Vquery(" WHERE 1=0");
    ASSERT_EQ(cds.FieldCount(), 2); // the columns are known from the structure-only open
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        // Filled in the reverse of the field order on purpose: the statement below still has
        // COD_EMPR first.
        Fill(form, {{"NOM_EMPR", "Contiene", "a"}, {"COD_EMPR", "Menor que", "7"}});
        Press(form, "BtnAceptar");
    });
    lookupQbe.Click();
    EXPECT_EQ(cds.CommandText(),
              "SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE  WHERE (COD_EMPR < 7) AND "
              "(UPPER(NOM_EMPR) LIKE UPPER('%a%') ESCAPE '!') ORDER BY COD_EMPR DESC\r\n");
    QStringList names;
    for (cds.First(); !cds.Eof(); cds.Next())
        names << cds.FieldByName("NOM_EMPR")->AsString();
    // Compared without sorting, so it also proves that the descending order survived the
    // insertion. The lower-case "a" matches regardless of case through UPPER on both sides.
    EXPECT_EQ(names, (QStringList{"Servicios Andinos", "Brivanta S.A.S."}));
}

// Runs every test of the fixture against each backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, QbeEditor, testing::ValuesIn(veltratest::Backends()),
                         veltratest::BackendName);

} // namespace
