#pragma once
// A command line that cannot be run as given: the host prints the message with a pointer to its
// --help and exits with status 2.
#include "rtl/Errors.h"

#include <QString>

namespace hosts {

class UsageError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// "PROGRAM: MESSAGE", then the pointer to PROGRAM --help, on standard error.
void PrintUsageError(const char* program, const QString& message);

} // namespace hosts
