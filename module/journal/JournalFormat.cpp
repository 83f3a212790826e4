/*
 * Builds the comma-separated text of the journal's two files without touching the disk. FormatLine
 * turns one movement into ten columns in the order of LinesColumnRow, and HeaderLines and
 * HeaderFileName supply the companion header file. Values from the data pass through the rtl CSV
 * helpers, so a comma inside one does not shift the columns after it.
 */
#include "journal/JournalFormat.h"

#include "rtl/Convert.h"
#include "rtl/Csv.h"

#include <QFileInfo>
#include <charconv>

namespace journal {

QString LinesColumnRow() {
    return QStringLiteral("RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,ShortName,"
                          "ProjectCode,U_InfoCo01,Reference1");
}

QString FormatLine(long long lineNum, const MovementLine& m, const QString& accountKey) {
    return FormatLine(lineNum, m, accountKey, m.valTran ? rtl::AmountToStr(*m.valTran) : QString());
}

QString FormatLine(long long lineNum, const MovementLine& m, const QString& accountKey,
                   const QString& amountText) {
    using rtl::CsvValue;
    const bool thirdParty = accountKey == QLatin1String("99");
    const QString value = CsvValue(amountText);
    const QString cuenta = CsvValue(m.codCuen);
    const QString trel = CsvValue(m.codTrel);
    QString line;
    line.reserve(96);
    line += QStringLiteral("1,");
    // A long long needs at most 20 characters, sign included, so to_chars cannot run out of room.
    // It writes no terminator, hence the explicit length.
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, lineNum).ptr;
    line += QLatin1StringView(number, end - number);
    line += u',';
    if (!thirdParty)
        line += cuenta;
    line += u',';
    line += cuenta;
    line += u',';
    // A movement of nature C carries its value under Debit; any other nature under Credit.
    if (m.natTran == QLatin1String("C")) {
        line += value;
        line += QStringLiteral(",0,");
    } else {
        line += QStringLiteral("0,");
        line += value;
        line += u',';
    }
    if (thirdParty)
        line += trel;
    line += u',';
    line += CsvValue(m.ccoRela);
    line += u',';
    line += trel;
    line += u',';
    if (m.tipCont == QLatin1String("O"))
        line += QStringLiteral("INTERFAZ NOMINA");
    else
        rtl::AppendCsvValue(line, {u"INTERFAZ ", m.nomIpro});
    return line;
}

QString HeaderFileName(const QString& chosenFile) {
    const QFileInfo info(chosenFile);
    QString folder = info.path();
    // QFileInfo gives "/" for a file in the root, which already ends in a slash, and "." for a
    // bare name: "a.csv" becomes "./ENCABEZADO_a.csv".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("ENCABEZADO_") + info.fileName();
}

QStringList HeaderLines(rtl::TDateTime fecProc, const QString& nomIpro) {
    const QString d = rtl::FormatDateTime(QStringLiteral("YYYYMMDD"), fecProc);
    // The prefix is joined before CsvValue so that any quoting encloses the whole memo.
    const QString m = rtl::CsvValue(QStringLiteral("INTERFAZ ") + nomIpro);
    return {
        QStringLiteral("RecordKey,Jdtnum,Duedate,ReferenceDate,TaxDate,Memo,Reference,Reference2"),
        QStringLiteral("Consecutivo,Jdtnum,Fecha contabilizacion,ReferenceDate,TaxDate,Memo,"
                       "comentario,comentario"),
        QStringLiteral("1,,") + d + u',' + d + u',' + d + u',' + m + u',' + m + u',' + m};
}

} // namespace journal
