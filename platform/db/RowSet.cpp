/*
 * Builds a result column by column, converts columns when their values call for it, and moves the
 * whole set to and from a file. Each append adds one cell to the array of the column's type and
 * raises the column's count. Once the type is known a null adds a placeholder too, so a row number
 * indexes the array directly. A number or text that does not fit first changes the column, through
 * ChangeType while its type is Unknown and through Widen afterwards. Finish then settles the
 * columns that never received a value.
 */
#include "db/RowSet.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <cmath>
#include <limits>

namespace db {

// When two columns share a name, the leftmost one is found.
int RowSet::FindColumn(QStringView name) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (rtl::SameText(name, m_columns[i].name))
            return i;
    return -1;
}

int64_t RowSet::Integer64(int column, int row) const {
    const Column& c = m_columns[column];
    switch (c.type) {
    case FieldType::Smallint:
        return c.i16[row];
    case FieldType::Integer:
        return c.i32[row];
    case FieldType::Largeint:
        return c.i64[row];
    // A column of another type reads as 0 instead of raising.
    default:
        return 0;
    }
}

int RowSet::AddColumn(const QString& name, FieldType type, int size) {
    Column c;
    c.name = name;
    c.type = type;
    c.size = size;
    m_columns.push_back(std::move(c));
    return int(m_columns.size()) - 1;
}

void RowSet::ChangeType(int column, FieldType type) {
    Column& c = m_columns[column];
    if (c.type == type)
        return;
    // A column with a known type may hold values, so they are converted and not just relabelled.
    if (c.type != FieldType::Unknown)
        return Widen(c, type);
    c.type = type;
    // The nulls seen so far get their placeholder in the new array.
    const int pending = c.count;
    // Counts the same cells again while filling the array. Their null bits stay as they are,
    // because the row numbers do not change: three pending nulls become three zeros in a Float
    // column, or offsets 0, 0, 0, 0 in a text column.
    c.count = 0;
    for (int i = 0; i < pending; ++i) {
        PushDefault(c);
        ++c.count;
    }
}

void RowSet::Finish() {
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i].type == FieldType::Unknown)
            ChangeType(i, FieldType::String);
}

void RowSet::PushDefault(Column& c) {
    switch (c.type) {
    case FieldType::Smallint:
        c.i16.push_back(0);
        break;
    case FieldType::Integer:
        c.i32.push_back(0);
        break;
    case FieldType::Largeint:
        c.i64.push_back(0);
        break;
    case FieldType::Float:
    case FieldType::DateTime:
        c.f64.push_back(0);
        break;
    case FieldType::String:
        // Repeating the current end gives an empty text: after 5 bytes of text, the offsets 0, 5
        // become 0, 5, 5.
        c.offsets.push_back(uint32_t(c.text.size()));
        break;
    case FieldType::Unknown:
        break;
    }
}

void RowSet::AppendNull(int column) {
    Column& c = m_columns[column];
    // Adds words only up to the one this cell needs. A first null at cell 130 needs 130 / 64 + 1 =
    // 3 words and sets bit 130 & 63 = 2 of the last one.
    if (c.nulls.size() * 64 <= size_t(c.count))
        c.nulls.resize(size_t(c.count) / 64 + 1, 0); // grows geometrically
    c.nulls[size_t(c.count) >> 6] |= uint64_t(1) << (c.count & 63);
    PushDefault(c);
    ++c.count;
}

void RowSet::AppendInteger(int column, int64_t value) {
    Column& c = m_columns[column];
    switch (c.type) {
    case FieldType::Unknown:
        ChangeType(column, FieldType::Largeint);
        // The repeated call finds the new type, stores the value and raises the count. Returning
        // its result keeps the cell from being counted twice, as in the other branches that
        // return.
        return AppendInteger(column, value);
    case FieldType::Smallint:
        if (value < std::numeric_limits<int16_t>::min() ||
            value > std::numeric_limits<int16_t>::max()) {
            // Picks the final width at once, so the earlier cells are rewritten a single time:
            // 40000 takes the column to 32 bits, 3000000000 straight to 64.
            Widen(c, value < std::numeric_limits<int32_t>::min() ||
                             value > std::numeric_limits<int32_t>::max()
                         ? FieldType::Largeint
                         : FieldType::Integer);
            return AppendInteger(column, value);
        }
        c.i16.push_back(int16_t(value));
        break;
    case FieldType::Integer:
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            Widen(c, FieldType::Largeint);
            return AppendInteger(column, value);
        }
        c.i32.push_back(int32_t(value));
        break;
    case FieldType::Largeint:
        c.i64.push_back(value);
        break;
    case FieldType::Float:
    case FieldType::DateTime:
        // Beyond 2^53 a double cannot hold every integer, so a large value may be rounded here.
        c.f64.push_back(double(value));
        break;
    case FieldType::String: {
        const std::string text = std::to_string(value);
        return AppendText(column, text.data(), text.size());
    }
    }
    ++c.count;
}

void RowSet::AppendFloat(int column, double value) {
    Column& c = m_columns[column];
    switch (c.type) {
    case FieldType::Unknown:
        ChangeType(column, FieldType::Float);
        break;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        // A whole number such as 3.0 keeps the column an integer one. The bound lies just under
        // 2^63, about 9.223e18, so the cast cannot overflow. NaN fails the first test and infinity
        // the second, and both turn the column into Float.
        if (value == std::trunc(value) && std::fabs(value) < 9.2e18)
            return AppendInteger(column, int64_t(value));
        Widen(c, FieldType::Float);
        break;
    case FieldType::String: {
        const QByteArray text = rtl::FloatToStr(value).toUtf8();
        return AppendText(column, text.constData(), size_t(text.size()));
    }
    default:
        break;
    }
    c.f64.push_back(value);
    ++c.count;
}

void RowSet::AppendDateTime(int column, rtl::TDateTime value) {
    Column& c = m_columns[column];
    if (c.type == FieldType::Unknown)
        ChangeType(column, FieldType::DateTime);
    // A date-time is stored as a double, so a Float column takes it as it is and stays Float.
    // Integer and text columns raise.
    if (c.type != FieldType::DateTime && c.type != FieldType::Float)
        throw rtl::Exception(QStringLiteral("La columna '%1' no admite fechas").arg(c.name));
    c.f64.push_back(value);
    ++c.count;
}

void RowSet::AppendText(int column, const char* utf8, size_t length) {
    Column& c = m_columns[column];
    if (c.type == FieldType::Unknown)
        ChangeType(column, FieldType::String);
    else if (c.type != FieldType::String)
        Widen(c, FieldType::String);
    // Offsets have 32 bits, which limits the text of one column to 4294967295 bytes. Testing
    // before the append keeps the buffer and the offsets in step when this raises.
    if (c.text.size() + length > std::numeric_limits<uint32_t>::max())
        throw rtl::Exception(
            QStringLiteral("El resultado es demasiado grande (columna '%1')").arg(c.name));
    c.text.append(utf8, length);
    c.offsets.push_back(uint32_t(c.text.size()));
    ++c.count;
}

// Old values are copied out first, then the arrays are emptied and the target one refilled in row
// order. The count and the null bits stay untouched, so the caller can append its own cell right
// after.
void RowSet::Widen(Column& c, FieldType to) {
    // Rewrites the values appended so far in the wider type; rare, so kept simple.
    std::vector<int64_t> ints;
    std::vector<double> reals;
    const bool fromInt = IsIntegerType(c.type);
    for (int r = 0; r < c.count; ++r) {
        if (c.type == FieldType::Smallint)
            ints.push_back(c.i16[r]);
        else if (c.type == FieldType::Integer)
            ints.push_back(c.i32[r]);
        else if (c.type == FieldType::Largeint)
            ints.push_back(c.i64[r]);
    }
    // Floats and date-times share f64, so the old type is remembered below to tell them apart when
    // they become text.
    if (!fromInt)
        reals = c.f64;
    const FieldType from = c.type;
    c.i16.clear();
    c.i32.clear();
    c.i64.clear();
    c.f64.clear();
    c.type = to;
    for (int r = 0; r < c.count; ++r) {
        const bool null = !c.nulls.empty() && (c.nulls[size_t(r) >> 6] >> (r & 63) & 1);
        switch (to) {
        case FieldType::Integer:
            c.i32.push_back(int32_t(ints[r]));
            break;
        case FieldType::Largeint:
            c.i64.push_back(ints[r]);
            break;
        case FieldType::Float:
            c.f64.push_back(fromInt ? double(ints[r]) : reals[r]);
            break;
        case FieldType::String: {
            std::string text;
            // A null gets an empty text; otherwise its placeholder would be written out as a
            // number or a date.
            if (!null) {
                if (fromInt)
                    text = std::to_string(ints[r]);
                else if (from == FieldType::DateTime)
                    text = rtl::DateToStr(reals[r]).toStdString();
                else
                    text = rtl::FloatToStr(reals[r]).toStdString();
            }
            c.text += text;
            c.offsets.push_back(uint32_t(c.text.size()));
            break;
        }
        default:
            break;
        }
    }
}

// Counts the capacity of the arrays and not their size, so the figure includes room reserved but
// not used. The column names' own characters are not counted.
size_t RowSet::MemoryUsage() const {
    size_t bytes = sizeof(*this);
    for (const Column& c : m_columns)
        bytes += sizeof(Column) + c.i16.capacity() * 2 + c.i32.capacity() * 4 +
                 c.i64.capacity() * 8 + c.f64.capacity() * 8 + c.text.capacity() +
                 c.offsets.capacity() * 4 + c.nulls.capacity() * 8;
    return bytes;
}

// shrink_to_fit is only a request to the library, and it may move the data, so pointers and views
// into the columns, such as those from Utf8, must not be kept across this call.
void RowSet::Compact() {
    for (Column& c : m_columns) {
        c.i16.shrink_to_fit();
        c.i32.shrink_to_fit();
        c.i64.shrink_to_fit();
        c.f64.shrink_to_fit();
        c.text.shrink_to_fit();
        c.offsets.shrink_to_fit();
        c.nulls.shrink_to_fit();
    }
}

namespace {

bool Put(std::FILE* f, const void* data, size_t bytes) {
    // Zero bytes succeed without a call, since an empty vector may have a null data pointer.
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

bool Get(std::FILE* f, void* data, size_t bytes) {
    return bytes == 0 || std::fread(data, 1, bytes, f) == bytes;
}

// Writes the element count and then the raw elements in the machine's own layout, so the reader
// must share that layout.
template <class T> bool PutVector(std::FILE* f, const std::vector<T>& v) {
    const uint64_t n = v.size();
    return Put(f, &n, sizeof n) && Put(f, v.data(), n * sizeof(T));
}

template <class T> bool GetVector(std::FILE* f, std::vector<T>& v) {
    uint64_t n = 0;
    if (!Get(f, &n, sizeof n))
        return false;
    v.resize(size_t(n));
    return Get(f, v.data(), size_t(n) * sizeof(T));
}

} // namespace

// The order of the fields is the format: ReadFrom has to take them in exactly this sequence, and a
// change here needs the same change there. An array the column does not use costs only its 8-byte
// count of zero.
bool RowSet::WriteTo(std::FILE* f) const {
    const int32_t header[2] = {int32_t(m_columns.size()), m_rowCount};
    if (!Put(f, header, sizeof header))
        return false;
    for (const Column& c : m_columns) {
        const QByteArray name = c.name.toUtf8();
        const int32_t fixed[4] = {int32_t(name.size()), int32_t(c.type), c.size, c.count};
        const uint64_t textSize = c.text.size();
        if (!Put(f, fixed, sizeof fixed) || !Put(f, name.constData(), size_t(name.size())) ||
            !PutVector(f, c.i16) || !PutVector(f, c.i32) || !PutVector(f, c.i64) ||
            !PutVector(f, c.f64) || !Put(f, &textSize, sizeof textSize) ||
            !Put(f, c.text.data(), c.text.size()) || !PutVector(f, c.offsets) ||
            !PutVector(f, c.nulls))
            return false;
    }
    return true;
}

// Packets follow one another in the file, and each call reads one from the current position. A
// short read gives nullptr and drops the columns read so far.
std::shared_ptr<RowSet> RowSet::ReadFrom(std::FILE* f) {
    auto rows = std::make_shared<RowSet>();
    int32_t header[2];
    if (!Get(f, header, sizeof header))
        return nullptr;
    rows->m_rowCount = header[1];
    rows->m_columns.resize(size_t(header[0]));
    for (Column& c : rows->m_columns) {
        // Name length, type, size and cell count, in that order; the length must be known before
        // the name can be read.
        int32_t fixed[4];
        if (!Get(f, fixed, sizeof fixed))
            return nullptr;
        QByteArray name(fixed[0], Qt::Uninitialized);
        uint64_t textSize = 0;
        if (!Get(f, name.data(), size_t(name.size())) || !GetVector(f, c.i16) ||
            !GetVector(f, c.i32) || !GetVector(f, c.i64) || !GetVector(f, c.f64) ||
            !Get(f, &textSize, sizeof textSize))
            return nullptr;
        c.text.resize(size_t(textSize));
        // The offsets read here replace the single 0 that a new column starts with.
        if (!Get(f, c.text.data(), c.text.size()) || !GetVector(f, c.offsets) ||
            !GetVector(f, c.nulls))
            return nullptr;
        c.name = QString::fromUtf8(name);
        c.type = FieldType(fixed[1]);
        c.size = fixed[2];
        c.count = fixed[3];
    }
    return rows;
}

} // namespace db
