// The text of the summarized movement statement, piece by piece, blanks included.
#include "journal/MovementQuery.h"

#include <gtest/gtest.h>

namespace {

// A stored statement with CRLF line ends, the last line included. The first row expects the text
// from WHERE to the very end, so that final CRLF has to survive.
const QString kPreview = "SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,\r\n"
                         "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,\r\n"
                         "CAM_RELA\r\n"
                         "FROM NM_NCMOV\r\n"
                         "WHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n"
                         "(FEC_PROC <= :P_FEC_FINA)\r\n";

// Spells out long runs of blanks by their count, which a literal would hide.
QString Blanks(int n) {
    return QString(n, u' ');
}

} // namespace

// The condition runs from WHERE, in any letter case, up to the ordering clause, and is otherwise
// copied unchanged. The blank before ORDER BY stays, so the cut rows expect a blank at their end.
TEST(MovementQuery, CarriedOverCondition) {
    struct Case {
        const char* name;
        QString preview;
        QString expected;
    };
    // In 'it''s order by' the doubled quote does not close the literal, so the words inside are
    // passed over and the cut falls at the ORDER BY after it. The row with accents has one before
    // WHERE and two after it, so a position counted in UTF-8 bytes would cut in the wrong place.
    const Case cases[] = {
        {"stored preview", kPreview,
         "WHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n(FEC_PROC <= :P_FEC_FINA)\r\n"},
        {"query-by-example condition kept", kPreview + " AND (COD_CUEN LIKE '51%')",
         "WHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n(FEC_PROC <= :P_FEC_FINA)\r\n AND (COD_CUEN LIKE "
         "'51%')"},
        {"ordering clause cut", "select a from t where (a > 1) order by a", "where (a > 1) "},
        // A value of the query-by-example may hold the words; the ordering clause is only
        // looked for outside literals and quoted names.
        {"ORDER BY inside a literal is kept", "SELECT a FROM t WHERE (b = 'x ORDER BY y')",
         "WHERE (b = 'x ORDER BY y')"},
        {"inside a literal with a doubled quote, then the clause",
         "SELECT a FROM t WHERE (b <> 'it''s order by') ORDER BY a",
         "WHERE (b <> 'it''s order by') "},
        {"inside a quoted name", "SELECT a FROM t WHERE (\"x order by\" = 1) order by 1",
         "WHERE (\"x order by\" = 1) "},
        {"two blanks are no ordering clause", "SELECT a FROM t WHERE a ORDER  BY a",
         "WHERE a ORDER  BY a"},
        {"accented letters keep positions", "SELECT Ñ FROM t wheRE (ñ = 'é') ORDER BY 1",
         "wheRE (ñ = 'é') "},
        {"no WHERE carries nothing", "SELECT a FROM t", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journal::CarriedOverCondition(c.preview), c.expected) << c.name;
}

// Apart from the empty one for type -1, the pieces begin and end with a blank, so they can be
// joined without two words running together.
TEST(MovementQuery, PiecesWithTheirBlanks) {
    // The nine plain columns here are the same, in the same order, as in GROUP BY and ORDER BY;
    // only VAL_TRAN is summed. A plain column added here must be added to the grouping too, or the
    // statement is no longer valid SQL.
    EXPECT_EQ(journal::SelectPiece(),
              " SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, "
              "CCO_RELA, NAT_TRAN,  SUM (VAL_TRAN) AS VAL_TRAN  FROM NM_NCMOV ");
    EXPECT_EQ(journal::GroupPieces(), " GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  "
                                      "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN ");
    EXPECT_EQ(journal::OrderPieces(), " ORDER BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  "
                                      "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN ");
    // Type 0 leaves out the concepts of the prototype. The indent is 32 blanks, and after FROM
    // NM_PROTO the two runs join into 35.
    const QString exclusion =
        " AND (TIP_CONT = 'N')  AND NOT (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC " +
        Blanks(32) + "FROM NM_PROTO" + Blanks(3) + Blanks(32) +
        "WHERE (NM_PROTO.COD_EMPR = NM_NCMOV.COD_EMPR) AND " + Blanks(32) +
        "(NM_PROTO.COD_PROT = :P_COD_PROT))) ";
    // Type 1 keeps only those concepts: the same text without NOT and with an indent of 28, so 31
    // blanks follow FROM NM_PROTO.
    const QString inclusion =
        " AND (TIP_CONT = 'N')  AND (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC " + Blanks(28) +
        "FROM NM_PROTO" + Blanks(3) + Blanks(28) +
        "WHERE (NM_PROTO.COD_EMPR = NM_NCMOV.COD_EMPR) AND " + Blanks(28) +
        "(NM_PROTO.COD_PROT = :P_COD_PROT))) ";
    struct Case {
        int type;
        QString pieces;
        // True for just the rows whose text holds :P_COD_PROT, so the answer of UsesPrototype
        // tells whether that parameter needs a value.
        bool prototype;
    };
    const Case cases[] = {{0, exclusion, true},
                          {1, inclusion, true},
                          {2, " AND (TIP_CONT = 'A') ", false},
                          {3, " AND (TIP_CONT = 'S') ", false},
                          {4, " AND (TIP_CONT = 'P') ", false},
                          {-1, "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(journal::ReportTypePieces(c.type), c.pieces) << c.type;
        EXPECT_EQ(journal::UsesPrototype(c.type), c.prototype) << c.type;
    }
}
