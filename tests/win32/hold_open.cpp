// Holds a file open without sharing until its standard input ends, as a spreadsheet holds the file
// it shows: what a save on Windows meets most often.
#include <cstdio>
#include <windows.h>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        std::fputs("uso: win32_hold_open ARCHIVO\n", stderr);
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no se pudo abrir (error %lu)\n", GetLastError());
        return 1;
    }
    std::fputs("abierto\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got)
        ;
    CloseHandle(file);
    return 0;
}
