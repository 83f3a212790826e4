#include "os/Console.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace os {

namespace {

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// What Ctrl+C, Ctrl+Break or closing the console at the prompt must put back before the
// process ends; the handler runs on a thread of its own.
std::atomic<HANDLE> g_promptConsole{nullptr};
DWORD g_promptSavedMode = 0;

BOOL WINAPI RestoreAndPass(DWORD) {
    if (HANDLE h = g_promptConsole.load())
        SetConsoleMode(h, g_promptSavedMode);
    return FALSE; // the next handler, in the end the system's: the process ends
}

} // namespace

bool IsTerminal(std::FILE* stream) {
    // _isatty also says yes for NUL and the serial ports; only a console has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(_fileno(stream)), &mode) != 0;
}

int TerminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(HandleOf(_fileno(stream)), &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 0)
            return width;
    }
    return 80;
}

QString ReadHiddenLine(int fd, const QString& prompt) {
    const HANDLE in = HandleOf(fd);
    DWORD saved = 0;
    const bool console = GetConsoleMode(in, &saved) != 0;
    if (console) {
        g_promptSavedMode = saved;
        g_promptConsole = in;
        SetConsoleCtrlHandler(RestoreAndPass, TRUE);
        SetConsoleMode(in, (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                               ~DWORD(ENABLE_ECHO_INPUT));
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    QString line;
    if (console) {
        // The console hands out UTF-16 whatever the code pages: no conversion to lose letters.
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1 && c != L'\n')
            line += QChar(c);
        SetConsoleMode(in, saved);
        g_promptConsole = nullptr;
        SetConsoleCtrlHandler(RestoreAndPass, FALSE);
        // The echo was off for the line break too.
        std::fputs("\n", stderr);
        std::fflush(stderr);
    } else {
        QByteArray bytes;
        char c = 0;
        while (_read(fd, &c, 1) == 1 && c != '\n')
            bytes += c;
        line = QString::fromLocal8Bit(bytes);
    }
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

void PrepareBatchProcess() {
    // Qt on Windows keeps no runtime folder.
}

void PrepareConsoleOutput() {
    // The same bytes as on Linux, whether the console shows them or a file or pipe takes them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console's code page belongs to the console, which outlives the program: it gets its
    // own back.
    static const UINT before = GetConsoleOutputCP();
    if (before == 0 || before == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    std::atexit([] { SetConsoleOutputCP(before); });
}

} // namespace os
