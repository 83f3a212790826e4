#include "journal/MovementQuery.h"

namespace journal {
namespace {

QString Piece(int before, const char* text, int after) {
    return QString(before, u' ') + QString::fromUtf8(text) + QString(after, u' ');
}

// Upper-cases a to z only, so positions stay positions of the original text.
QString AsciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

QString PrototypePieces(const char* head, int indent) {
    return Piece(1, head, 1) + Piece(indent, "FROM NM_PROTO", 3) +
           Piece(indent, "WHERE (NM_PROTO.COD_EMPR = NM_NCMOV.COD_EMPR) AND", 1) +
           Piece(indent, "(NM_PROTO.COD_PROT = :P_COD_PROT)))", 1);
}

// The first "ORDER BY" (one blank between the words) of upper that stands outside string
// literals and quoted names, or -1. A condition of the query-by-example may hold the words in a
// value ('x ORDER BY y'); cutting there would leave an open literal.
qsizetype OrderingClause(const QString& upper) {
    static const QLatin1String kOrderBy("ORDER BY");
    QChar quote;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QChar c = upper[i];
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes and reopens it: same state either way.
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'O' && QStringView(upper).mid(i).startsWith(kOrderBy)) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString CarriedOverCondition(const QString& previewText) {
    const QString upper = AsciiUpper(previewText);
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return QString();
    const qsizetype order = OrderingClause(upper);
    if (order >= 0)
        return order > where ? previewText.mid(where, order - where) : QString();
    return previewText.mid(where);
}

QString SelectPiece() {
    return Piece(1,
                 "SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, "
                 "CCO_RELA, NAT_TRAN,  SUM (VAL_TRAN) AS VAL_TRAN  FROM NM_NCMOV",
                 1);
}

QString ReportTypePieces(int reportType) {
    const ReportType* type = ReportTypeAt(reportType);
    if (!type || type->writer != Writer::Journal)
        return QString();
    QString pieces =
        QStringLiteral(" AND (TIP_CONT = '") + QLatin1Char(type->letter) + QStringLiteral("') ");
    switch (type->prototype) {
    case PrototypeRule::Outside:
        return pieces +
               PrototypePieces("AND NOT (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC", 32);
    case PrototypeRule::Inside:
        return pieces + PrototypePieces("AND (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC", 28);
    case PrototypeRule::None:
        break;
    }
    return pieces;
}

QString GroupPieces() {
    return Piece(1, "GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,", 1) +
           Piece(1, "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN", 1);
}

QString OrderPieces() {
    return Piece(1, "ORDER BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,", 1) +
           Piece(1, "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN", 1);
}

} // namespace journal
