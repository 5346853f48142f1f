// A Windows BBS host in miniature, for the tests under wine: it listens on
// loopback, takes one caller, makes the caller's socket inheritable, writes
// DOOR32.SYS with the socket's handle on line 2 (comm type 2), starts the
// door with inheritance on and ends with its exit code, as Windows hosts
// start DOOR32.SYS doors.
//
//   tovri4-test-host --port-file FILE [--drop FILE] [--env NAME=VALUE]...
//                    [--wait-caller-close] -- PROGRAM [ARG...]
//
// FILE gets the port the host listens on, once it listens. --drop FILE is
// a DOOR32.SYS to copy with its line 2 set to the handle; in it, in the
// arguments and in the values of --env, "{handle}" is the handle's number.
// --wait-caller-close: after the door ends, the host reads the caller's
// socket until the caller closes it, as a host whose caller stays on does
// (the test reads the last bytes first). Exit codes of its own: 120 a
// wrong command line, 121 a socket call failed, 122 a file, 123 the door
// could not be started.
#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Replaced(std::string text, const std::string& handle) {
    for (auto at = text.find("{handle}"); at != std::string::npos;
         at = text.find("{handle}", at + handle.size())) {
        text.replace(at, 8, handle);
    }
    return text;
}

// An argument quoted for CreateProcess's command line as the C runtime
// splits it.
std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + '"';
}

int Fail(int code, const char* what) {
    std::fprintf(stderr, "tovri4-test-host: %s (error %lu, WSA %d)\n", what, GetLastError(),
                 WSAGetLastError());
    return code;
}

// DOOR32.SYS as the test gave it, with line 2 the handle.
bool WriteDropFile(const std::string& path, const std::string& handle) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::istringstream lines(Replaced(text, handle));
    std::string out, line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out += (n == 2 ? handle : line) + "\r\n";
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    return static_cast<bool>(file.flush());
}

} // namespace

int main(int argc, char** argv) {
    std::string portFile, dropFile;
    std::vector<std::string> env, command;
    bool waitCallerClose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else if (a == "--drop" && i + 1 < argc) {
            dropFile = argv[++i];
        } else if (a == "--env" && i + 1 < argc) {
            env.emplace_back(argv[++i]);
        } else if (a == "--wait-caller-close") {
            waitCallerClose = true;
        } else if (a == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        } else {
            return Fail(120, "unknown argument");
        }
    }
    if (portFile.empty() || command.empty()) {
        return Fail(120,
                    "usage: --port-file FILE [--drop FILE] [--env N=V]... -- PROGRAM [ARG...]");
    }

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        return Fail(121, "WSAStartup");
    }
    // socket() makes overlapped sockets, as the hosts' sockets are.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return Fail(121, "socket");
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int addrLen = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &addrLen) != 0) {
        return Fail(121, "listen");
    }
    {
        // Written whole under another name first, so the test never reads
        // half a number.
        std::string part = portFile + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << ntohs(addr.sin_port) << "\n";
        out.close();
        if (!out || !MoveFileExA(part.c_str(), portFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return Fail(122, "port file");
        }
    }

    SOCKET caller = accept(listener, nullptr, nullptr);
    if (caller == INVALID_SOCKET) {
        return Fail(121, "accept");
    }
    closesocket(listener);
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                              HANDLE_FLAG_INHERIT)) {
        return Fail(121, "SetHandleInformation");
    }
    std::string handle = std::to_string(static_cast<unsigned long long>(caller));
    if (!dropFile.empty() && !WriteDropFile(dropFile, handle)) {
        return Fail(122, "DOOR32.SYS");
    }
    for (const std::string& e : env) {
        std::string set = Replaced(e, handle);
        auto eq = set.find('=');
        if (eq == std::string::npos ||
            !SetEnvironmentVariableA(set.substr(0, eq).c_str(), set.c_str() + eq + 1)) {
            return Fail(120, "--env NAME=VALUE");
        }
    }

    std::string line;
    for (const std::string& a : command) {
        line += (line.empty() ? "" : " ") + Quoted(Replaced(a, handle));
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return Fail(123, "CreateProcess");
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);

    if (waitCallerClose) {
        char buf[512];
        while (recv(caller, buf, sizeof buf, 0) > 0) {
        }
    }
    closesocket(caller);
    WSACleanup();
    return static_cast<int>(code);
}
