// One order from both engines: a trailing ORDER BY of column names sorts text byte by byte with
// nulls first going up, as SQLite does, also on PostgreSQL and on a column whose collation sorts
// otherwise; what cannot take that order is run as it was written.
#include "AppServerFixture.h"

namespace {

using fixture::BackendTest;

const char* const kRows = R"SQL(
INSERT INTO NM_NCMOV (COD_EMPR, COD_IPRO, COD_TREL) VALUES
  (1, 3, 'b'), (1, NULL, 'B'), (1, 1, NULL), (1, 2, 'a'), (1, 5, '_x'), (1, 4, 'Á');
)SQL";

class ByteOrder : public BackendTest {
protected:
    void SetUp() override {
        Connect(QString::fromUtf8(kRows));
        // A collation that puts 'a' before 'B' and ignores '_': the locale order a server
        // may have.
        if (IsPg())
            OwnerExec("ALTER TABLE NM_NCMOV ALTER COLUMN COD_TREL TYPE CHAR(30) COLLATE "
                      "\"und-x-icu\"");
    }
    QStringList Column(const QString& sql) {
        QStringList values;
        const auto rows = connection->Execute(sql, db::Params());
        for (int r = 0; r < rows->RowCount(); ++r)
            values << (rows->IsNull(0, r) ? QStringLiteral("NULL")
                       : rows->ColumnType(0) == db::FieldType::String
                           ? rows->Text(0, r).trimmed()
                           : QString::number(rows->Integer64(0, r)));
        return values;
    }
};

TEST_P(ByteOrder, TrailingOrderByOfColumnNames) {
    struct Case {
        const char* name;
        const char* sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"text going up",
         "SELECT COD_TREL FROM NM_NCMOV ORDER BY COD_TREL",
         {"NULL", "B", "_x", "a", "b", "Á"}},
        {"text going down, nulls last",
         "SELECT COD_TREL FROM NM_NCMOV ORDER BY COD_TREL DESC",
         {"Á", "b", "a", "_x", "B", "NULL"}},
        {"a qualified name and a closing semicolon",
         "SELECT M.COD_TREL FROM NM_NCMOV M ORDER BY M.COD_TREL asc;",
         {"NULL", "B", "_x", "a", "b", "Á"}},
        {"numbers with a null",
         "SELECT COD_IPRO FROM NM_NCMOV ORDER BY COD_IPRO",
         {"NULL", "1", "2", "3", "4", "5"}},
        {"two columns, the first one grouped",
         "SELECT COD_EMPR FROM NM_NCMOV GROUP BY COD_EMPR, COD_TREL ORDER BY COD_EMPR, COD_TREL",
         {"1", "1", "1", "1", "1", "1"}},
        {"an ordering inside a window is not the statement's",
         "SELECT COD_TREL FROM (SELECT COD_TREL, row_number() OVER (ORDER BY COD_IPRO) AS N "
         "FROM NM_NCMOV) Q ORDER BY COD_TREL",
         {"NULL", "B", "_x", "a", "b", "Á"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Column(QString::fromUtf8(c.sql)), c.expected) << c.name;
}

TEST_P(ByteOrder, WhatTakesNoSuchOrderRunsAsWritten) {
    // A UNION orders by output names only (no COLLATE); an expression, a position and a LIMIT
    // are not rewritten. Each still runs, with its rows.
    struct Case {
        const char* name;
        const char* sql;
        int rows;
    };
    const Case cases[] = {
        {"union", "SELECT COD_TREL FROM NM_NCMOV UNION SELECT 'z' ORDER BY COD_TREL", 7},
        {"expression", "SELECT COD_TREL FROM NM_NCMOV ORDER BY lower(COD_TREL)", 6},
        {"position", "SELECT COD_TREL FROM NM_NCMOV ORDER BY 1", 6},
        {"limit", "SELECT COD_TREL FROM NM_NCMOV ORDER BY COD_TREL LIMIT 2", 2},
        {"'order by' in a literal", "SELECT COD_TREL FROM NM_NCMOV WHERE COD_TREL <> 'order by x'",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList values;
        EXPECT_NO_THROW(values = Column(QString::fromUtf8(c.sql)));
        EXPECT_EQ(values.size(), c.rows);
    }
    // The same statement twice: the second comes from the cache, in the same order.
    const QString sql = QStringLiteral("SELECT COD_TREL FROM NM_NCMOV ORDER BY COD_TREL");
    EXPECT_EQ(Column(sql), Column(sql));
}

INSTANTIATE_TEST_SUITE_P(Backends, ByteOrder, testing::ValuesIn(fixture::Backends()),
                         fixture::BackendName);

} // namespace
