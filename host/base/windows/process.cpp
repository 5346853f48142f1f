/*
 * Hands out the process's standard streams and ends the process, after giving pending line writes
 * up to five seconds to finish.
 */
#include "host/base/process.h"

#include "host/base/windows/device_waits.h"

#include <windows.h>

#include <cstdlib>

namespace host::detail {

Handle StandardHandle(StandardStream which) {
    DWORD id = STD_INPUT_HANDLE;
    switch (which) {
    case StandardStream::Input: id = STD_INPUT_HANDLE; break;
    case StandardStream::Output: id = STD_OUTPUT_HANDLE; break;
    case StandardStream::Error: id = STD_ERROR_HANDLE; break;
    }
    HANDLE h = GetStdHandle(id);
    // Null means the process has no such stream, INVALID_HANDLE_VALUE that the call failed.
    return h == nullptr || h == INVALID_HANDLE_VALUE ? NoHandle : reinterpret_cast<Handle>(h);
}

void WriteToStandardError(std::string_view bytes) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD done = 0;
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    }
}

void EndProcess(int code) {
    // A line's write still under way would be cancelled with the process.
    FinishPendingWrites(5000);
    // No atexit handlers or static destructors run; the code keeps its low byte, so -1 ends as
    // 255.
    _exit(code & 0xFF);
}

} // namespace host::detail
