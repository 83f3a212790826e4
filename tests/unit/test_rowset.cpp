// The columnar row store at the sizes a month of payroll reaches.
#include "db/RowSet.h"

#include <gtest/gtest.h>

// A null early in a long text column: every later row reads its own value, not null. The null
// bitmap grows only to the last null, so reads past it must stay inside it.
TEST(RowSet, NullsBitmapCoversEveryRowOfALongColumn) {
    db::RowSet rows;
    rows.AddColumn(QStringLiteral("CCO_RELA"), db::FieldType::String, 30);
    constexpr int kRows = 300000;
    for (int r = 0; r < kRows; ++r) {
        if (r == 1 || r == kRows - 2) {
            rows.AppendNull(0);
        } else {
            const std::string text = "CC-" + std::to_string(r);
            rows.AppendText(0, text);
        }
        rows.EndRow();
    }
    rows.Finish();
    ASSERT_EQ(rows.RowCount(), kRows);
    int nulls = 0;
    for (int r = 0; r < kRows; ++r) {
        if (rows.IsNull(0, r)) {
            ++nulls;
            EXPECT_TRUE(r == 1 || r == kRows - 2) << r;
        } else if (rows.Text(0, r) != QStringLiteral("CC-%1").arg(r)) {
            ADD_FAILURE() << "row " << r << " reads " << rows.Text(0, r).toStdString();
            break;
        }
    }
    EXPECT_EQ(nulls, 2);

    db::RowSet one;
    one.AddColumn(QStringLiteral("X"), db::FieldType::String, 1);
    one.AppendNull(0);
    one.EndRow();
    for (int r = 1; r < 70000; ++r) {
        one.AppendText(0, std::string("x"));
        one.EndRow();
    }
    EXPECT_TRUE(one.IsNull(0, 0));
    EXPECT_FALSE(one.IsNull(0, 69999));
}
