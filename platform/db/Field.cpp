/*
 * Reads a dataset cell in two stages. Read takes the value in the column's type and converts it to
 * the field's own type, then the To functions convert that to the type the caller wants. The
 * current-row getters go through ReadCurrent, which first checks that the dataset is open; the At
 * getters hand their row straight to Read. A calculated field bypasses the packets and holds one
 * text, for the current row, which can be written just while the dataset is in its calc event.
 */
#include "db/Field.h"

#include "db/DataSet.h"
#include "db/DateTimeText.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <cmath>
#include <limits>

namespace db {
namespace {

QString DateTimeToText(rtl::TDateTime value) {
    // The short date, and the time only when there is one, as the toolkit shows date-times.
    QString text = rtl::DateToStr(value);
    uint16_t h, n, s, ms;
    rtl::DecodeTime(value, h, n, s, ms);
    if (h || n || s || ms)
        text += u' ' + rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), value);
    return text;
}

QString CurrencyText(double value) {
    const QChar decimal = rtl::FormatSettings().DecimalSeparator;
    // The group separator is the opposite of the decimal one, so the two can't be confused.
    const QChar group = decimal == u'.' ? u',' : u'.';
    const QString digits = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    // Inserting from the right keeps the positions still to come valid: 1234567 becomes 1234,567
    // and then 1,234,567. Stopping above 0 avoids a separator in front of 123.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, group);
    return (value < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + decimal +
           digits.mid(point + 1);
}

rtl::TDateTime TextToDateTime(const QString& text) {
    const QByteArray utf8 = text.trimmed().toUtf8();
    rtl::TDateTime value = 0;
    // The database form is tried first, since it doesn't depend on regional settings; other text
    // goes to rtl::StrToDate, which reports what it can't read.
    if (TryParseIsoDateTime(utf8.constData(), size_t(utf8.size()), value))
        return value;
    return rtl::StrToDate(text);
}

QString TrimRight(QString text) {
    // Read through at(): the non-const operator[] would copy the shared text on every read.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    if (n < text.size())
        text.truncate(n);
    return text;
}

} // namespace

Field::Field(DataSet* dataSet, QString name, FieldType type, int size, QString displayLabel,
             FieldKind kind)
    : m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_size(size),
      m_label(std::move(displayLabel)), m_kind(kind) {}

// Returns a null cell for a null value, a row outside the result, or a calculated field away from
// the current row. It may fetch packets, and it raises when the row was passed on a unidirectional
// dataset or when text doesn't convert.
Field::Cell Field::Read(int row) const {
    Cell c;
    FieldType from;
    if (m_kind == FieldKind::Calculated) {
        // There is a single calculated text, so any other row has to read as null rather than show
        // the current row's value.
        if (row != m_dataSet->CurrentRow() || m_calcNull)
            return c;
        from = FieldType::String;
        c.s = m_calcText;
    } else {
        int local = 0;
        const RowSet* rows = m_dataSet->PacketOf(row, local);
        // From here on row counts within the packet, not within the result; the RowSet calls need
        // the local number.
        row = local;
        if (!rows || rows->IsNull(m_column, row))
            return c;
        from = rows->ColumnType(m_column);
        // Only the member that suits the column's type is filled, so from must decide which one is
        // read afterwards.
        switch (from) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Largeint:
            c.i = rows->Integer64(m_column, row);
            break;
        case FieldType::Float:
        case FieldType::DateTime:
            c.d = rows->Float(m_column, row);
            break;
        default:
            c.s = rows->Text(m_column, row);
        }
    }
    c.null = false;
    // A text field with a size is fixed-width and loses its trailing blanks; with size 0 the
    // blanks are kept as data.
    if (from == m_type)
        return m_type == FieldType::String && m_size > 0 ? Cell{false, 0, 0, TrimRight(c.s)} : c;
    // The column came back in another type than the field's: convert as the field would.
    Cell out;
    out.null = false;
    switch (m_type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        // A float is rounded rather than cut off. In the default rounding mode halves go to the
        // even number: 2.5 gives 2 and 3.5 gives 4.
        if (IsIntegerType(from))
            out.i = c.i;
        else if (from == FieldType::String)
            out.i = rtl::StrToInt64(c.s);
        else
            out.i = int64_t(std::nearbyint(c.d));
        break;
    case FieldType::Float:
    case FieldType::DateTime:
        if (IsIntegerType(from))
            out.d = double(c.i);
        else if (from == FieldType::String)
            out.d = m_type == FieldType::Float ? rtl::StrToFloat(c.s) : TextToDateTime(c.s);
        else
            out.d = c.d;
        break;
    case FieldType::String:
    case FieldType::Unknown:
        if (IsIntegerType(from))
            out.s = rtl::IntToStr(c.i);
        else if (from == FieldType::Float)
            out.s = rtl::FloatToStr(c.d);
        else if (from == FieldType::DateTime)
            out.s = DateTimeToText(c.d);
        else
            out.s = c.s;
        // The same trimming as for a column that already came as text, so a field reads alike
        // either way.
        if (m_size > 0)
            out.s = TrimRight(out.s);
        break;
    }
    return out;
}

Field::Cell Field::ReadCurrent() const {
    // Raises on a closed dataset. On an open but empty one the row is -1, which PacketOf answers
    // with null, so a data field reads as null.
    m_dataSet->CheckActive();
    return Read(m_dataSet->CurrentRow());
}

int64_t Field::ToInt64(const Cell& c) const {
    if (c.null)
        return 0;
    switch (m_type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        return c.i;
    case FieldType::Float:
        // Written as a negation so that NaN fails too. The limit lies just under the largest
        // int64_t, about 9.22e18, since converting a double beyond that is undefined. Failing
        // values leave the switch and raise below, as a date-time does.
        if (!(std::fabs(c.d) < 9.2e18))
            break;
        return int64_t(std::nearbyint(c.d));
    case FieldType::String:
        return rtl::StrToInt64(c.s);
    default:
        break;
    }
    throw rtl::EConvertError(
        QStringLiteral("El campo '%1' no se puede leer como entero").arg(m_name));
}

double Field::ToFloat(const Cell& c) const {
    if (c.null)
        return 0;
    if (IsIntegerType(m_type))
        return double(c.i);
    if (m_type == FieldType::String)
        return rtl::StrToFloat(c.s);
    return c.d;
}

rtl::TDateTime Field::ToDateTime(const Cell& c) const {
    if (c.null)
        return 0;
    // An integer counts as whole days, so it gives midnight of that day.
    if (IsIntegerType(m_type))
        return double(c.i);
    if (m_type == FieldType::String)
        return TextToDateTime(c.s);
    return c.d;
}

QString Field::ToText(const Cell& c) const {
    if (c.null)
        return QString();
    switch (m_type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        return rtl::IntToStr(c.i);
    case FieldType::Float:
        return rtl::FloatToStr(c.d);
    case FieldType::DateTime:
        return DateTimeToText(c.d);
    default:
        return c.s;
    }
}

QVariant Field::ToVariant(const Cell& c) const {
    if (c.null)
        return QVariant();
    switch (m_type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        // The two smaller types share int, and Largeint gets qlonglong, so callers can rely on the
        // variant's type following the field's.
        return QVariant(int(c.i));
    case FieldType::Largeint:
        return QVariant(qlonglong(c.i));
    case FieldType::Float:
        return QVariant(c.d);
    case FieldType::DateTime:
        return QVariant(ToQDateTime(c.d));
    default:
        return QVariant(c.s);
    }
}

QString Field::ToDisplayText(const Cell& c) const {
    // A null amount falls through to ToText and shows as empty, not as $0.00.
    if (m_currency && m_type == FieldType::Float && !c.null)
        return CurrencyText(c.d);
    return ToText(c);
}

bool Field::IsNull() const {
    return ReadCurrent().null;
}
QString Field::AsString() const {
    return ToText(ReadCurrent());
}
int64_t Field::AsLargeInt() const {
    return ToInt64(ReadCurrent());
}
double Field::AsFloat() const {
    return ToFloat(ReadCurrent());
}
rtl::TDateTime Field::AsDateTime() const {
    return ToDateTime(ReadCurrent());
}
QVariant Field::AsVariant() const {
    return ToVariant(ReadCurrent());
}
QString Field::DisplayText() const {
    return ToDisplayText(ReadCurrent());
}

int32_t Field::AsInteger() const {
    const int64_t value = AsLargeInt();
    // AsLargeInt has already turned null into 0. A value such as 3000000000 fits there but not in
    // 32 bits, and raises instead of wrapping.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw rtl::EConvertError(
            QStringLiteral("El valor %1 del campo '%2' está fuera del rango de un entero")
                .arg(value)
                .arg(m_name));
    return int32_t(value);
}

bool Field::IsNullAt(int row) const {
    // No open check here, unlike IsNull: the row goes to Read as given.
    return Read(row).null;
}
QString Field::AsStringAt(int row) const {
    return ToText(Read(row));
}
QVariant Field::AsVariantAt(int row) const {
    return ToVariant(Read(row));
}
QString Field::DisplayTextAt(int row) const {
    return ToDisplayText(Read(row));
}

void Field::SetAsString(const QString& value) {
    // Both conditions are needed: a data field can't be written at all, and a calculated one can't
    // be written outside the calc event.
    if (m_kind != FieldKind::Calculated || !m_dataSet->InCalc())
        throw rtl::Exception(
            QStringLiteral("El campo '%1' no se puede modificar: el conjunto de datos es de solo "
                           "lectura")
                .arg(m_name));
    // With size 3, abcd is stored as abc; size 0 sets no limit. An empty text still counts as a
    // value, and Clear is what makes the field null.
    m_calcText = m_size > 0 ? value.left(m_size) : value;
    m_calcNull = false;
}

void Field::Clear() {
    if (m_kind != FieldKind::Calculated || !m_dataSet->InCalc())
        throw rtl::Exception(
            QStringLiteral("El campo '%1' no se puede modificar: el conjunto de datos es de solo "
                           "lectura")
                .arg(m_name));
    m_calcNull = true;
    m_calcText.clear();
}

} // namespace db
