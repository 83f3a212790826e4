// Text to dates, integers and floats on any text, and floats to text on any double: no crash or
// sanitizer report, the raising forms raise exactly when the trying forms refuse, and whatever
// is read writes back to text that reads as the same value.
#include "FuzzInput.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/TextFile.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

rtl::TFormatSettings Settings(uint8_t mode) {
    struct Form {
        const char* pattern;
        char16_t sep;
    };
    static const Form forms[] = {{"dd/MM/yyyy", u'/'}, {"M/d/yyyy", u'/'}, {"yyyy/MM/dd", u'-'},
                                 {"d/M/yy", u'.'},     {"dd/MM/yy", u'/'}, {"yy/M/d", u'/'}};
    const Form& f = forms[(mode >> 1) % 6];
    rtl::TFormatSettings s;
    s.ShortDateFormat = QString::fromLatin1(f.pattern);
    s.DateSeparator = f.sep;
    s.TimeSeparator = (mode & 0x40) ? u'.' : u':';
    s.DecimalSeparator = (mode & 0x80) ? u',' : u'.';
    return s;
}

void CheckDate(const QString& text, const rtl::TFormatSettings& fs) {
    rtl::TDateTime d = 0;
    const bool ok = rtl::TryStrToDate(text, d, fs);
    bool raised = false;
    try {
        rtl::StrToDate(text, fs);
    } catch (const rtl::EConvertError&) {
        raised = true;
    }
    if (ok == raised)
        fuzz::Fail("StrToDate and TryStrToDate disagree", text);
    if (!ok)
        return;
    uint16_t y, m, day;
    rtl::DecodeDate(d, y, m, day);
    // A two-digit year names a year of the window around today (2024 here) only.
    const bool twoDigits = !fs.ShortDateFormat.contains(QLatin1String("yyyy"));
    if (twoDigits && (y < 1974 || y > 2073))
        return;
    const QString back = rtl::DateToStr(d, fs);
    rtl::TDateTime again = 0;
    if (!rtl::TryStrToDate(back, again, fs) || again != d)
        fuzz::Fail("a date read from text does not read back from its own text",
                   text + u'|' + back);
    (void)rtl::FormatDateTime(QStringLiteral("YYYYMMDD h\"h\":nn\"m\":ss\"s\" zzz"), d, fs);
}

void CheckInt(const QString& text) {
    int32_t v = 0;
    const bool ok = rtl::TryStrToInt(text, v);
    bool raised = false;
    try {
        rtl::StrToInt(text);
    } catch (const rtl::EConvertError&) {
        raised = true;
    }
    if (ok == raised)
        fuzz::Fail("StrToInt and TryStrToInt disagree", text);
    int32_t again = 0;
    if (ok && (!rtl::TryStrToInt(rtl::IntToStr(v), again) || again != v))
        fuzz::Fail("an integer does not read back from its own text", text);
}

// The text of a double reads back to a double whose text is the same, within half a unit of the
// fifteenth digit plus half a unit of the double read back (and half the spacing of the smallest
// doubles, which hold fewer digits).
void CheckFloatText(double v, const rtl::TFormatSettings& fs) {
    if (!std::isfinite(v))
        return;
    const QString text = rtl::FloatToStr(v, fs);
    double back = 0;
    if (!rtl::TryStrToFloat(text, back, fs))
        fuzz::Fail("the text of a double does not read", text);
    if (rtl::FloatToStr(back, fs) != text)
        fuzz::Fail("the text of a double reads as another value", text);
    if (std::fabs(back - v) > std::fabs(v) * 5.2e-15 + DBL_TRUE_MIN)
        fuzz::Fail("the text of a double is off by more than fifteen digits allow", text);
}

void CheckFloat(const QString& text, const rtl::TFormatSettings& fs) {
    double v = 0;
    const bool ok = rtl::TryStrToFloat(text, v, fs);
    bool raised = false;
    try {
        rtl::StrToFloat(text, fs);
    } catch (const rtl::EConvertError&) {
        raised = true;
    }
    if (ok == raised)
        fuzz::Fail("StrToFloat and TryStrToFloat disagree", text);
    if (ok && !std::isfinite(v))
        fuzz::Fail("a text read as a value that is not finite", text);
    if (ok)
        CheckFloatText(v, fs);
}

void CheckWindows1252(const QString& text) {
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++characters)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    if (rtl::ToWindows1252(text).size() != characters)
        fuzz::Fail("Windows-1252 does not give one byte per character", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rtl::SetClock([] { return rtl::EncodeDate(2024, 6, 15); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const rtl::TFormatSettings fs = Settings(mode);
    const QString text = fuzz::TextFrom(data + 1, size - 1, mode);
    CheckDate(text, fs);
    CheckInt(text);
    CheckFloat(text, fs);
    CheckWindows1252(text);
    if (size >= 9) {
        double v;
        std::memcpy(&v, data + 1, sizeof v);
        CheckFloatText(v, fs);
    }
    return 0;
}
