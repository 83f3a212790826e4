#pragma once
// The rows of one result, stored per column: a typed array for numbers and date-times, one UTF-8
// buffer with offsets for texts, and a null bitmap kept only by columns that hold a null. A large
// preview holds a million rows, so no cell is ever a boxed variant.
#include "db/FieldType.h"
#include "rtl/DateTime.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class RowSet {
public:
    int ColumnCount() const { return int(m_columns.size()); }
    int RowCount() const { return m_rowCount; }

    const QString& ColumnName(int column) const { return m_columns[column].name; }
    FieldType ColumnType(int column) const { return m_columns[column].type; }
    // Characters of a fixed-width text column, 0 when unknown.
    int ColumnSize(int column) const { return m_columns[column].size; }
    // Case-insensitive; -1 when there is no such column.
    int FindColumn(QStringView name) const;

    bool IsNull(int column, int row) const {
        // The bitmap grows only as far as the last null; rows past it are not null.
        const auto& nulls = m_columns[column].nulls;
        const size_t word = size_t(row) >> 6;
        return word < nulls.size() && (nulls[word] >> (row & 63) & 1);
    }
    // Typed reads: the column must have that type (integers read through Integer64 whatever width).
    int16_t Smallint(int column, int row) const { return m_columns[column].i16[row]; }
    int32_t Integer(int column, int row) const { return m_columns[column].i32[row]; }
    int64_t Largeint(int column, int row) const { return m_columns[column].i64[row]; }
    double Float(int column, int row) const { return m_columns[column].f64[row]; }
    rtl::TDateTime DateTime(int column, int row) const { return m_columns[column].f64[row]; }
    int64_t Integer64(int column, int row) const;
    std::string_view Utf8(int column, int row) const {
        const Column& c = m_columns[column];
        return std::string_view(c.text.data() + c.offsets[row],
                                c.offsets[row + 1] - c.offsets[row]);
    }
    QString Text(int column, int row) const {
        const std::string_view v = Utf8(column, row);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }

    // Building, by a backend: add the columns, then per row one Append per column in column order
    // and EndRow. An integer that does not fit its column widens the column (16 to 32 to 64 bits);
    // a fraction in an integer column turns it into a float column.
    int AddColumn(const QString& name, FieldType type, int size = 0);
    void AppendNull(int column);
    void AppendInteger(int column, int64_t value);
    void AppendFloat(int column, double value);
    void AppendDateTime(int column, rtl::TDateTime value);
    void AppendText(int column, const char* utf8, size_t length);
    void AppendText(int column, std::string_view utf8) {
        AppendText(column, utf8.data(), utf8.size());
    }
    void EndRow() { ++m_rowCount; }
    // A column whose type was left Unknown takes the type of its first value; until then it only
    // counts nulls.
    void ChangeType(int column, FieldType type);
    // After the last row: a column that never saw a value becomes a text column.
    void Finish();

    size_t MemoryUsage() const;
    // Gives back what the arrays hold beyond their rows, for a packet that is kept.
    void Compact();

    // A packet written to a spool file and read back whole; false when the file fails.
    bool WriteTo(std::FILE* file) const;
    static std::shared_ptr<RowSet> ReadFrom(std::FILE* file);

private:
    struct Column {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        std::vector<int16_t> i16;
        std::vector<int32_t> i32;
        std::vector<int64_t> i64;
        std::vector<double> f64; // floats and date-times
        std::string text;
        std::vector<uint32_t> offsets{0};
        std::vector<uint64_t> nulls;
        int count = 0; // cells appended
    };

    void PushDefault(Column& c);
    void Widen(Column& c, FieldType to);

    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

} // namespace db
