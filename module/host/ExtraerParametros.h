#pragma once
// The host's extra-parameter string, split into the list of the host process framework.
#include <QString>

// Splits S into a new gSlParams: entries are separated by spaces; a double quote starts an entry
// that runs to the next quote and may hold spaces (its quotes dropped, its text trimmed). The
// first entry that begins with AND, in any letter case, is taken out of the list and left in S;
// S is empty when there is none.
void ExtraerParametros(QString& S);
