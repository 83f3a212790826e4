/*
 * Builds each supplier line by appending to one string, in the column order that ColumnRow gives.
 * Fixed values are joined with their commas into literals, while the variable texts go through the
 * CSV helpers. FormatRow takes the two surname columns from SplitSurnames, and neither function
 * keeps state between calls.
 */
#include "partners/PartnerFormat.h"

#include "rtl/Convert.h"
#include "rtl/Csv.h"

#include <charconv>

namespace partners {

QString ColumnRow() {
    // FormatRow follows this order by position, so a column added or moved here needs the same
    // change there.
    return QStringLiteral(
        "RecordKey,CardCode,CardName,CardType,Address,AccrualCriteria,AdditionalID,City,Country,"
        "County,BlockDunning,Currency,DebitorAccount,DeductibleAtSource,DeferredTax,Equalization,"
        "FederalTaxID,Frozen,MailAddress,MailCity,MailCountry,MailZipCode,SubjectToWithholdingTax,"
        "u_bpco_rtc,u_bpco_tdc,U_bpco_cs,u_bpco_nombre,u_bpco_1apellido,u_bpco_2apellido,"
        "u_bpco_bpext,u_bpco_tp,u_bpco_Address");
}

// DE LA CRUZ gives DE and LA CRUZ; a text without a blank leaves second empty.
void SplitSurnames(const QString& apeEmpl, QString& first, QString& second) {
    const qsizetype blank = apeEmpl.indexOf(u' ');
    if (blank < 0) {
        first = apeEmpl;
        second.clear();
    } else {
        first = apeEmpl.left(blank);
        second = apeEmpl.mid(blank + 1);
    }
}

QString FormatRow(const PartnerRow& r) {
    using rtl::CsvValue;
    QString row;
    row.reserve(256);
    auto column = [&row](std::initializer_list<QStringView> parts) {
        rtl::AppendCsvValue(row, parts);
        row += u',';
    };
    // The point whatever the regional settings, as the journal's amounts.
    const QString codeText = rtl::FloatToStr(r.codEmpl, rtl::TFormatSettings());
    const QString code = CsvValue(codeText);
    const QString address = CsvValue(r.dirResi);
    QString first, second;
    SplitSurnames(r.apeEmpl, first, second);
    // Sixteen characters hold a 32-bit int with its sign. to_chars writes no terminating null, so
    // the length comes from end.
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, r.recordKey).ptr;
    row += QLatin1StringView(number, end - number);
    row += u',';
    column({u"EMP", codeText});
    column({r.apeEmpl, u" ", r.nomEmpl});
    row += QLatin1StringView("cSupplier,");
    row += address;
    row += QLatin1StringView(",tNO,");
    row += code;
    row += u',';
    column({r.city});
    row += QLatin1StringView("CO,");
    column({r.county});
    // County is already closed by its own comma, so the one that opens this literal leaves
    // BlockDunning empty.
    row += QLatin1StringView(",##,22050505,tNO,tNO,tNO,");
    row += code;
    row += QLatin1StringView(",tNO,");
    row += address;
    // The first comma closes MailAddress; the next three leave MailCity, MailCountry and
    // MailZipCode empty.
    row += QLatin1StringView(",,,,tNO,01,13,");
    column({r.dtoRela});
    column({r.nomEmpl});
    column({first});
    column({second});
    row += QLatin1StringView("01,01,");
    row += address;
    return row;
}

} // namespace partners
