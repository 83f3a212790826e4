/*
 * Keeps the typed values of a statement's parameters and looks them up by name. A setter stores
 * into the field for its kind of value, sets the type and clears the null flag; Value() later goes
 * by that type to choose which field to read. Params searches its list in order, and a missing
 * name gives nullptr from FindParam but an exception from ParamByName.
 */
#include "db/Params.h"

#include "db/DateTimeText.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <cmath>

namespace db {

QVariant Param::Value() const {
    if (m_null)
        return QVariant();
    switch (m_type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return QVariant(int(m_int));
    case FieldType::Largeint:
        return QVariant(qlonglong(m_int));
    case FieldType::Float:
        return QVariant(m_real);
    case FieldType::DateTime:
        return QVariant(ToQDateTime(m_real));
    case FieldType::String:
        return QVariant(m_text);
    case FieldType::Unknown:
        break;
    }
    return QVariant();
}

void Param::SetInt(FieldType type, int64_t value) {
    m_lastInstant = false;
    m_type = type;
    m_int = value;
    m_null = false;
}

void Param::SetAsFloat(double value) {
    m_lastInstant = false;
    m_type = FieldType::Float;
    m_real = value;
    m_null = false;
}

void Param::SetAsDateTime(rtl::TDateTime value) {
    m_lastInstant = false;
    m_type = FieldType::DateTime;
    m_real = value;
    m_null = false;
}

void Param::SetAsLastInstantOf(rtl::TDateTime date) {
    // Whole seconds stay exact in a date-time at any date; a microsecond does not.
    const double day = std::trunc(date);
    const double lastSecond = 86399.0 / 86400.0;
    // Below zero the time of day still counts away from zero, so the last second is subtracted
    // there: 45000.25 gives about 45000.99999, and -1.25 gives about -1.99999.
    SetAsDateTime(date < 0 ? day - lastSecond : day + lastSecond);
    // Has to follow SetAsDateTime, which clears the flag.
    m_lastInstant = true;
}

void Param::SetAsString(const QString& value) {
    m_lastInstant = false;
    m_type = FieldType::String;
    m_text = value;
    m_null = false;
}

QString ParamNotFoundMessage(const QString& name) {
    return QStringLiteral("No se encontró el parámetro '%1'").arg(name);
}

// Append accepts a name already in the list; the first match wins here.
Param* Params::FindParam(const QString& name) {
    for (Param& p : m_items)
        if (rtl::SameText(p.Name(), name))
            return &p;
    return nullptr;
}

const Param* Params::FindParam(const QString& name) const {
    return const_cast<Params*>(this)->FindParam(name);
}

Param& Params::ParamByName(const QString& name) {
    if (Param* p = FindParam(name))
        return *p;
    throw rtl::Exception(ParamNotFoundMessage(name));
}

const Param& Params::ParamByName(const QString& name) const {
    return const_cast<Params*>(this)->ParamByName(name);
}

Param& Params::Add(const QString& name, FieldType type) {
    if (Param* p = FindParam(name)) {
        // The parameter found keeps its value and null state.
        p->SetDataType(type);
        return *p;
    }
    m_items.emplace_back(name, type);
    return m_items.back();
}

} // namespace db
