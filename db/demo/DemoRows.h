#pragma once
// What the generator hands to a loader: tables one after the other, each as rows of values.
#include <cstdint>
#include <string_view>
#include <vector>

namespace demodb {

struct TValue {
    enum class Kind : uint8_t { Null, Int, Double, Text };
    Kind kind = Kind::Null;
    int64_t i = 0;
    double d = 0;
    std::string_view s; // valid until the row has been taken

    static TValue Null() { return {}; }
    static TValue Int(int64_t v) { return {Kind::Int, v, 0, {}}; }
    static TValue Double(double v) { return {Kind::Double, 0, v, {}}; }
    static TValue Text(std::string_view v) { return {Kind::Text, 0, 0, v}; }
};

struct TTable {
    const char* name;
    std::vector<const char*> columns;
};

class TRowSink {
public:
    virtual ~TRowSink() = default;
    virtual void BeginTable(const TTable& table) = 0;
    // As many values as the table has columns; texts and dates are UTF-8, dates as
    // 'YYYY-MM-DD HH:MM:SS'.
    virtual void Row(const TValue* values) = 0;
    virtual void EndTable() = 0;
};

} // namespace demodb
