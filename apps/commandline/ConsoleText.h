#pragma once
// The hosts' texts on a console stream.
#include <QString>

#include <cstdio>

namespace hosts {

// One text and a line break, in UTF-8, flushed so that both streams keep their order.
void PrintLine(FILE* stream, const QString& text);

} // namespace hosts
