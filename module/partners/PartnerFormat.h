#pragma once
// The text of the business partner registration file, in the layout of the SAP Business One
// business-partner import template: employees registered as suppliers.
#include <QString>

namespace partners {

// Column row of the file; the file begins with it twice.
QString ColumnRow();

struct PartnerRow {
    int recordKey = 0;
    double codEmpl = 0;
    QString nomEmpl;
    QString apeEmpl;
    QString dirResi;
    QString city;    // the municipality's name
    QString county;  // the name under municipality code 0 (the department)
    QString dtoRela; // the related department code
};

// First surname: APE_EMPL up to its first blank; second: everything after that blank.
void SplitSurnames(const QString& apeEmpl, QString& first, QString& second);

// The 32 columns of one supplier, the last one without a trailing comma.
QString FormatRow(const PartnerRow& row);

} // namespace partners
