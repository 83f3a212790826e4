#pragma once
// The command line of nmirbto-demo-db.
#include "DemoPayroll.h"
#include "PostgresLoader.h"

#include <QStringList>
#include <string>

namespace demodb {

struct TDemoOptions {
    std::string sqlitePath;
    bool postgresql = false;
    TPgTarget pg;
    bool force = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::string schemaDir;
    TDemoSettings settings;
};

// Raises rtl::Exception with the reason for a wrong command line.
TDemoOptions ParseOptions(const QStringList& arguments);

// The help, with the schema folder that this program uses when --schema-dir is not given.
QString HelpText();
// share/nmirbto/schema beside an installed program, else the source tree's db/schema.
QString DefaultSchemaDir();

} // namespace demodb
