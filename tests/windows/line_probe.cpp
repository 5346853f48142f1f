// What a door can do with a socket handle its host handed over, looked at
// from inside a Windows process: started by the test host with the handle
// as its argument, it says on standard output what each call gave.
//
//   tovri4-line-probe HANDLE
//
// It writes "probe\r\n" with an overlapped WriteFile, tries Winsock on the
// handle, then echoes what the caller sends, each read an overlapped
// ReadFile in one WaitForMultipleObjects with a waitable timer, until the
// read ends; then it says how it ended.
#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One overlapped transfer, waited for beside a timer of `ms`; its byte
// count, or -1 with the error in `error`.
long Transfer(HANDLE h, bool write, char* bytes, DWORD size, DWORD ms, DWORD& error) {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    DWORD done = 0;
    BOOL ok =
        write ? WriteFile(h, bytes, size, nullptr, &ov) : ReadFile(h, bytes, size, nullptr, &ov);
    error = ok ? 0 : GetLastError();
    long result = -1;
    if (ok || error == ERROR_IO_PENDING) {
        HANDLE both[2] = {ov.hEvent, timer};
        DWORD which = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0) {
            if (GetOverlappedResult(h, &ov, &done, FALSE)) {
                error = 0;
                result = static_cast<long>(done);
            } else {
                error = GetLastError();
            }
        } else {
            CancelIoEx(h, &ov);
            GetOverlappedResult(h, &ov, &done, TRUE);
            error = WAIT_TIMEOUT;
        }
    }
    CloseHandle(timer);
    CloseHandle(ov.hEvent);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stdout, "usage: tovri4-line-probe HANDLE\n");
        return 120;
    }
    HANDLE h =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
    DWORD flags = 0;
    std::printf("handle %s: GetHandleInformation %d, GetFileType %lu\n", argv[1],
                GetHandleInformation(h, &flags) ? 1 : 0, GetFileType(h));

    char hello[] = "probe\r\n";
    DWORD error = 0;
    long n = Transfer(h, true, hello, 7, 5000, error);
    std::printf("overlapped WriteFile: %ld bytes, error %lu\n", n, error);

    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = reinterpret_cast<SOCKET>(h);
    int type = 0, len = sizeof type;
    int got = getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len);
    std::printf("getsockopt: %d, WSA error %d\n", got, got == 0 ? 0 : WSAGetLastError());
    got = send(s, "send\r\n", 6, 0);
    std::printf("send: %d, WSA error %d\n", got, got >= 0 ? 0 : WSAGetLastError());
    std::fflush(stdout);

    char buf[256];
    for (;;) {
        n = Transfer(h, false, buf, sizeof buf, 10000, error);
        if (n <= 0) {
            std::printf("overlapped ReadFile ended: %ld bytes, error %lu\n", n, error);
            break;
        }
        std::printf("read %ld bytes\n", n);
        std::fflush(stdout);
        Transfer(h, true, buf, static_cast<DWORD>(n), 5000, error);
    }
    return 0;
}
