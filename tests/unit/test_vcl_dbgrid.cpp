// The data grid and the data-aware edit over a data source: the grid's current row and the
// dataset's current record follow each other, titles are display labels, and the edit shows the
// current record's field.
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/RowSet.h"
#include "vcl/DBEdit.h"
#include "vcl/DBGrid.h"
#include "vcl/Form.h"
#include "vcl/ScriptedDialogs.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A dataset whose rows are given here rather than fetched from a server.
class TRowsDataSet : public db::DataSet {
public:
    // Each Fetch returns this same object, so closing and reopening the dataset reads the rows
    // that SetUp appended.
    std::shared_ptr<db::RowSet> rows = std::make_shared<db::RowSet>();

protected:
    std::shared_ptr<const db::RowSet> Fetch() override { return rows; }
};

// The order of the members matters: scope is built from dialogs, so dialogs comes first, and the
// form is declared after scope so that it is destroyed while the scripted dialogs are still in
// place.
struct DataControls : testing::Test {
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    vcl::TForm form;
    TRowsDataSet prototypes;
    db::DataSource source;
    vcl::TDBGrid* grid = nullptr;

    // The dataset is left closed here. Each test opens it itself, so it can set columns or link an
    // edit beforehand.
    void SetUp() override {
        prototypes.setObjectName(QStringLiteral("QryNmProto"));
        db::RowSet& r = *prototypes.rows;
        r.AddColumn(QStringLiteral("COD_PROT"), db::FieldType::Smallint);
        r.AddColumn(QStringLiteral("NOM_PROT"), db::FieldType::String);
        // The first pair is spelled out so that the list's element type can be deduced. The last
        // code, 12, differs from its record number, 3, so a test that reads the one cannot pass
        // with the other.
        for (auto [code, name] : {std::pair{1, "ADMINISTRATIVO"}, {2, "BASICO"}, {12, "OBRA"}}) {
            r.AppendInteger(0, code);
            r.AppendText(1, name);
            r.EndRow();
        }
        r.Finish();
        // The field names match the row set's columns. The last argument is the label that the
        // grid shows as the column title.
        prototypes.AddField(QStringLiteral("COD_PROT"), db::FieldType::Smallint, 0,
                            QStringLiteral("Código"));
        prototypes.AddField(QStringLiteral("NOM_PROT"), db::FieldType::String, 40,
                            QStringLiteral("Nombre"));
        source.SetDataSet(&prototypes);
        form.SetClientSize(600, 300);
        grid = new vcl::TDBGrid(&form, QStringLiteral("DBGrid1"));
        grid->SetBounds(13, 50, 546, 200);
        grid->SetDataSource(&source);
        form.Show();
    }
    // The point is in viewport coordinates, so clicks must be sent to grid->viewport(). Row and
    // column count from 0 in the model, whatever order the columns have on screen.
    QPoint CellCentre(int row, int column) {
        return grid->visualRect(grid->Model()->index(row, column)).center();
    }
};

TEST_F(DataControls, GridRowAndDataSetRecordFollowEachOther) {
    prototypes.Open();
    EXPECT_EQ(grid->Model()->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));

    // Two steps from the first record reach the third, which is grid row 2.
    prototypes.Next();
    prototypes.Next();
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // The person clicks the second row: the dataset moves there.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 1));
    // Records count from 1 and grid rows from 0, so a click on row 1 gives record 2.
    EXPECT_EQ(prototypes.RecNo(), 2);
    EXPECT_EQ(prototypes.FieldByName(QStringLiteral("NOM_PROT"))->AsString(),
              QStringLiteral("BASICO"));

    prototypes.Close();
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    prototypes.Open();
    // Record 2 was current before Close, yet reopening starts again at the first row.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(dialogs->Boxes().isEmpty());
}

TEST_F(DataControls, GridShowsTheChosenFieldsInTheirOrderAndReportsDoubleClicks) {
    grid->SetColumns({QStringLiteral("NOM_PROT"), QStringLiteral("COD_PROT")});
    prototypes.Open();
    QHeaderView* header = grid->horizontalHeader();
    // Only the order on screen changes: position 0 now shows model column 1, NOM_PROT, and the
    // model keeps its own numbering.
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->logicalIndex(1), 0);

    int doubleClicks = 0;
    grid->OnDblClick = [&](QObject* sender) {
        EXPECT_EQ(sender, grid);
        ++doubleClicks;
    };
    // Model column 0 is COD_PROT, which now stands second on screen. The double click must also
    // make its row current, hence record 3 below.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, 0));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(prototypes.RecNo(), 3);
}

TEST_F(DataControls, DataAwareEditShowsTheCurrentRecordsField) {
    auto* edit = new vcl::TDBEdit(&form, QStringLiteral("DBEdtCodProt"));
    edit->SetDataField(QStringLiteral("COD_PROT"));
    edit->SetDataSource(&source);
    // Linking to a closed dataset is allowed and leaves the edit empty, as does closing it later.
    EXPECT_EQ(edit->Text(), QString());
    prototypes.Open();
    EXPECT_EQ(edit->Text(), QStringLiteral("1"));
    prototypes.Last();
    EXPECT_EQ(edit->Text(), QStringLiteral("12"));
    prototypes.Close();
    EXPECT_EQ(edit->Text(), QString());

    // A field the dataset lacks: the data layer's error in the standard error box.
    edit->SetDataField(QStringLiteral("NOM_TPRO"));
    prototypes.Open();
    // The error ends up in a box and does not escape from Open. The assertion stops the test here
    // if there is no text to index below.
    ASSERT_EQ(dialogs->ErrorTexts().size(), 1);
    EXPECT_TRUE(dialogs->ErrorTexts()[0].contains(QStringLiteral("NOM_TPRO")));
}

// A large result: the view is given its rows a window at a time (its row header keeps bytes for
// every row it has), yet scrolling, Ctrl+End and the dataset's own moves reach every record.
TEST_F(DataControls, ALargeResultReachesTheViewAWindowAtATime) {
    constexpr int kRows = 2 * db::DataSetModel::kRowsAtATime + 500;
    prototypes.Close();
    prototypes.rows = std::make_shared<db::RowSet>();
    db::RowSet& r = *prototypes.rows;
    r.AddColumn(QStringLiteral("COD_PROT"), db::FieldType::Smallint);
    r.AddColumn(QStringLiteral("NOM_PROT"), db::FieldType::String);
    for (int i = 1; i <= kRows; ++i) {
        r.AppendInteger(0, i);
        r.AppendText(1, std::to_string(i));
        r.EndRow();
    }
    r.Finish();
    prototypes.Open();
    QAbstractItemModel* model = grid->Model();
    EXPECT_EQ(model->rowCount(), db::DataSetModel::kRowsAtATime);
    EXPECT_EQ(grid->verticalHeader()->count(), db::DataSetModel::kRowsAtATime);

    // Scrolled to the end of what it has, the view asks for the next window.
    grid->scrollToBottom();
    QTRY_COMPARE(model->rowCount(), 2 * db::DataSetModel::kRowsAtATime);
    EXPECT_EQ(prototypes.RecNo(), 1);

    // The dataset moves to its last record: the grid follows it there.
    prototypes.Last();
    EXPECT_EQ(model->rowCount(), kRows);
    EXPECT_EQ(grid->currentIndex().row(), kRows - 1);
    EXPECT_EQ(model->data(model->index(kRows - 1, 1)).toString(), QString::number(kRows));

    // Reopened, the view has one window again; Ctrl+End goes to the last record.
    prototypes.Close();
    prototypes.Open();
    EXPECT_EQ(model->rowCount(), db::DataSetModel::kRowsAtATime);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(model->rowCount(), kRows);
    EXPECT_EQ(prototypes.RecNo(), kRows);
    EXPECT_TRUE(dialogs->ErrorTexts().isEmpty());
}

} // namespace
