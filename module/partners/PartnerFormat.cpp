#include "partners/PartnerFormat.h"

#include "rtl/Convert.h"
#include "rtl/Csv.h"

namespace partners {

QString ColumnRow() {
    return QStringLiteral(
        "RecordKey,CardCode,CardName,CardType,Address,AccrualCriteria,AdditionalID,City,Country,"
        "County,BlockDunning,Currency,DebitorAccount,DeductibleAtSource,DeferredTax,Equalization,"
        "FederalTaxID,Frozen,MailAddress,MailCity,MailCountry,MailZipCode,SubjectToWithholdingTax,"
        "u_bpco_rtc,u_bpco_tdc,U_bpco_cs,u_bpco_nombre,u_bpco_1apellido,u_bpco_2apellido,"
        "u_bpco_bpext,u_bpco_tp,u_bpco_Address");
}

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
    const QString code = CsvValue(rtl::FloatToStr(r.codEmpl));
    const QString address = CsvValue(r.dirResi);
    QString first, second;
    SplitSurnames(r.apeEmpl, first, second);
    QString row;
    row.reserve(256);
    row += QString::number(r.recordKey) + u',';
    row += CsvValue(QStringLiteral("EMP") + rtl::FloatToStr(r.codEmpl)) + u',';
    row += CsvValue(r.apeEmpl + u' ' + r.nomEmpl) + u',';
    row += QStringLiteral("cSupplier,");
    row += address + u',';
    row += QStringLiteral("tNO,");
    row += code + u',';
    row += CsvValue(r.city) + u',';
    row += QStringLiteral("CO,");
    row += CsvValue(r.county) + u',';
    row += QStringLiteral(",##,22050505,tNO,tNO,tNO,");
    row += code + u',';
    row += QStringLiteral("tNO,");
    row += address + u',';
    row += QStringLiteral(",,,tNO,01,13,");
    row += CsvValue(r.dtoRela) + u',';
    row += CsvValue(r.nomEmpl) + u',';
    row += CsvValue(first) + u',';
    row += CsvValue(second) + u',';
    row += QStringLiteral("01,01,");
    row += address;
    return row;
}

} // namespace partners
