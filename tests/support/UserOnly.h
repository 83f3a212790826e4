#pragma once
// Whether a file is the user's alone, in the system's own terms: on Linux its mode, on Windows
// its access list.
#include <QString>

namespace testenv {

// Empty when nobody but the user (on Windows also the administrators and the system) may read or
// write the file at path; else what lets others in.
QString OthersMayUse(const QString& path);

} // namespace testenv
