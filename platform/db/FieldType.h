#pragma once
// The data types and kinds of the dataset layer's fields and parameters.
#include <QString>

namespace db {

// Unknown is the type of a parameter that was named by a statement but never given a value.
enum class FieldType { Smallint, Integer, Largeint, Float, DateTime, String, Unknown };
enum class FieldKind { Data, Calculated };

QString FieldTypeName(FieldType type);

inline bool IsIntegerType(FieldType type) {
    return type == FieldType::Smallint || type == FieldType::Integer || type == FieldType::Largeint;
}

} // namespace db
