#pragma once
// The terminal the batch host talks to: a terminal on Linux, a console on Windows.
#include <QString>
#include <cstdio>

namespace os {

// Whether the stream is a terminal (a console window on Windows), not a file or a pipe.
bool IsTerminal(std::FILE* stream);

// The width of the terminal in columns; 80 when the stream is none.
int TerminalColumns(std::FILE* stream);

// Reads one line from the terminal fd without echo and puts the terminal back as it was, also
// when the read fails or the person interrupts it. The line break typed at the end is not part of
// the result. prompt goes to standard error once the echo is off.
QString ReadHiddenLine(int fd, const QString& prompt);

// What a program often run without a desktop session needs before Qt starts: on Linux a private
// runtime folder (XDG_RUNTIME_DIR), which Qt would otherwise make itself and complain about on
// standard error. Windows keeps no such folder.
void PrepareBatchProcess();

// Standard output and error as the Linux build writes them, UTF-8 with lines ended by LF, before
// anything is written: on Windows the console shows UTF-8 (until the program ends) and the C
// library adds no CR.
void PrepareConsoleOutput();

} // namespace os
