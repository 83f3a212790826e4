/*
 * Reads a schema file line by line, gathers the lines into statements and sorts each finished
 * statement into tables or indexes, so that a loader can run the two groups at different times.
 */
#include "DemoSchema.h"

#include "rtl/Errors.h"

#include <fstream>
#include <sstream>

namespace demodb {

TSchema LoadSchema(const std::string& dir, const std::string& fileName) {
    const std::string path = dir + "/" + fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw rtl::Exception(
            QStringLiteral("No se puede leer el esquema %1").arg(QString::fromStdString(path)));
    TSchema schema;
    std::string line, statement;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so a CRLF ending leaves its '\r' here; it would hide
        // the semicolon checked for below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t text = line.find_first_not_of(" \t");
        if (text == std::string::npos || line.compare(text, 2, "--") == 0)
            continue;
        statement += line;
        statement += '\n';
        // Statements end with a semicolon at the end of a line.
        if (line.back() == ';') {
            // Only the exact opening "CREATE INDEX", 12 characters, selects the indexes; "CREATE
            // UNIQUE INDEX" would go with the tables and run before the data.
            const size_t start = statement.find_first_not_of(" \t\n");
            (statement.compare(start, 12, "CREATE INDEX") == 0 ? schema.indexes : schema.tables)
                .push_back(statement);
            statement.clear();
        }
    }
    if (statement.find_first_not_of(" \t\n") != std::string::npos)
        throw rtl::Exception(QStringLiteral("El esquema %1 termina sin punto y coma")
                                 .arg(QString::fromStdString(path)));
    if (schema.tables.empty())
        throw rtl::Exception(
            QStringLiteral("El esquema %1 no tiene tablas").arg(QString::fromStdString(path)));
    return schema;
}

} // namespace demodb
