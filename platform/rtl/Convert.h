#pragma once
// Text to and from dates and numbers with the process-wide regional settings, as the toolkit's
// runtime converts them. Every failure raises EConvertError with its Spanish message.
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace rtl {

// Day, month and year order from the short date format; one or two digits for day and month; two
// or four for the year (two digits fall within fifty years of the current year).
bool TryStrToDate(const QString& text, TDateTime& result,
                  const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(const QString& text, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// Delphi-style pattern: d dd m mm yy yyyy h hh n nn s ss z zzz (m after h means minutes),
// "/" and ":" for the separators, text between double or single quotes written as it stands.
QString FormatDateTime(const QString& pattern, TDateTime value,
                       const TFormatSettings& fs = FormatSettings());

// Equal but for case, as QString::compare with Qt::CaseInsensitive says. The names of parameters,
// fields, columns and providers are ASCII, compared thousands of times in a run: those compare
// without Unicode case folding.
bool SameText(QStringView a, QStringView b);

QString IntToStr(long long value);
bool TryStrToInt(const QString& text, int32_t& result);
int32_t StrToInt(const QString& text);
bool TryStrToInt64(const QString& text, int64_t& result);
int64_t StrToInt64(const QString& text);

// General format with 15 significant digits: no grouping, no trailing zeros, the regional decimal
// separator, exponent only from 1e15 up and below 1e-5.
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// The most places an amount of SAP Business One holds.
constexpr int kAmountDecimals = 6;
// An amount of the interface files: FloatToStr of its 15 significant digits rounded half away from
// zero to at most kAmountDecimals places, so the engine's float noise in a sum (947474.750000001,
// 5.55111512312578E-17) is not written; a residue below half the last place is 0. Always with the
// point as its decimal separator, and one to nine millionths in plain digits (0.000001).
QString AmountToStr(double value);
bool TryStrToFloat(const QString& text, double& result,
                   const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());

// Blanks and control characters (codes up to 32) removed from both ends.
QString Trim(const QString& text);

} // namespace rtl
