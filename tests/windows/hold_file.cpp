// Another process on the machine that holds a file open, as a reader on
// another node or a virus scanner does, for the tests under wine:
//
//   tovri4-hold-file PATH
//
// It opens PATH for reading, shared for read, write and delete as the door
// opens its own files, says "held" on standard output, and keeps the file
// open until its standard input ends. Exit codes: 120 a wrong command line,
// 122 the file could not be opened.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tovri4-hold-file PATH\n", stderr);
        return 120;
    }
    HANDLE file =
        CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "tovri4-hold-file: cannot open %s (error %lu)\n", argv[1],
                     GetLastError());
        return 122;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char byte;
    DWORD got = 0;
    while (ReadFile(in, &byte, 1, &got, nullptr) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}
