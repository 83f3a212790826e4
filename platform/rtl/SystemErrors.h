#pragma once
// The system's error numbers (errno's values; another system's form gives its own codes as these)
// in the person's words: one text per error, for reading and writing alike.
#include <QString>

namespace rtl {

// A sentence: "Permiso denegado.", "No queda espacio en el disco.".
QString SystemErrorText(int errorNumber);

// The same text inside a sentence, after a colon: "permiso denegado".
QString SystemErrorClause(int errorNumber);

// What a file that is not a regular file is, from its st_mode ("una tubería con nombre", ...), for
// the messages that refuse it.
QString FileKindText(unsigned mode);

} // namespace rtl
