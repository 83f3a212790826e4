#pragma once
// Typed input parameters of a statement, found by name whatever the letter case.
#include "db/FieldType.h"
#include "rtl/DateTime.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <deque>

namespace db {

class Param {
public:
    Param() = default;
    Param(QString name, FieldType type) : m_name(std::move(name)), m_type(type) {}

    const QString& Name() const { return m_name; }
    FieldType DataType() const { return m_type; }
    void SetDataType(FieldType type) { m_type = type; }
    bool IsNull() const { return m_null; }
    // Null, or int / qlonglong / double / QDateTime / QString after the type.
    QVariant Value() const;

    // Each setter also sets the type, as the toolkit's parameters do.
    void SetAsSmallInt(int16_t value) { SetInt(FieldType::Smallint, value); }
    void SetAsInteger(int32_t value) { SetInt(FieldType::Integer, value); }
    void SetAsLargeInt(int64_t value) { SetInt(FieldType::Largeint, value); }
    void SetAsFloat(double value);
    void SetAsDateTime(rtl::TDateTime value);
    // The last instant of date's day that the engine stores: 23:59:59 as a date-time (SQLite's
    // 'YYYY-MM-DD HH:MM:SS'), 23:59:59.999999 for PostgreSQL's timestamp. An upper bound that takes
    // in the whole day, whatever the time of its rows, and never the next day.
    void SetAsLastInstantOf(rtl::TDateTime date);
    void SetAsString(const QString& value);
    void Clear() {
        m_null = true;
        m_lastInstant = false;
    }

    // The value for a backend; each reads the stored value of the matching type.
    int64_t AsLargeInt() const { return m_int; }
    double AsFloat() const { return IsIntegerType(m_type) ? double(m_int) : m_real; }
    rtl::TDateTime AsDateTime() const { return m_real; }
    const QString& AsString() const { return m_text; }
    // Set by SetAsLastInstantOf: the day's last second, which a finer engine extends to its last
    // microsecond.
    bool IsLastInstantOfDay() const { return m_lastInstant; }

private:
    void SetInt(FieldType type, int64_t value);

    QString m_name;
    FieldType m_type = FieldType::Unknown;
    bool m_null = true;
    int64_t m_int = 0;
    double m_real = 0;
    QString m_text;
    bool m_lastInstant = false;
};

class Params {
public:
    int Count() const { return int(m_items.size()); }
    Param& operator[](int index) { return m_items[size_t(index)]; }
    const Param& operator[](int index) const { return m_items[size_t(index)]; }

    Param* FindParam(const QString& name);
    const Param* FindParam(const QString& name) const;
    // Raises rtl::Exception naming the parameter when there is none.
    Param& ParamByName(const QString& name);
    const Param& ParamByName(const QString& name) const;
    // A parameter of that name gets the type; otherwise a new null one is appended.
    Param& Add(const QString& name, FieldType type);
    void Append(const Param& param) { m_items.push_back(param); }
    void Clear() { m_items.clear(); }

private:
    std::deque<Param> m_items; // a deque keeps references to earlier parameters valid
};

QString ParamNotFoundMessage(const QString& name);

} // namespace db
