#pragma once
// A scratch file in the temporary folder that nothing else can open and that is gone however the
// process ends.
#include <cstdio>

namespace os {

// Opened for reading and writing in binary; null with errno set when it cannot be made.
std::FILE* UnnamedTemporaryFile();

} // namespace os
