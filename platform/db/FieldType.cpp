/*
 * Gives the Spanish name of a field type; Unknown, or a value outside the enum, yields the final
 * text.
 */
#include "db/FieldType.h"

namespace db {

QString FieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Smallint:
        return QStringLiteral("entero corto");
    case FieldType::Integer:
        return QStringLiteral("entero");
    case FieldType::Largeint:
        return QStringLiteral("entero largo");
    case FieldType::Float:
        return QStringLiteral("número real");
    case FieldType::DateTime:
        return QStringLiteral("fecha y hora");
    case FieldType::String:
        return QStringLiteral("texto");
    // Listed instead of a default, so a compiler that checks enum switches can report a new type
    // without a name.
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("desconocido");
}

} // namespace db
