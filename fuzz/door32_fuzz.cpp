// A DOOR32.SYS of any bytes, read as the launcher's reader (tovri4-install
// --drop-file) reads it: see fuzz/host_drop_check.h for what holds.
#include "fuzz/host_drop_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    fuzz::CheckHostDropFile(HostDropFormat::Door32, fuzz::Bytes(data, size));
    return 0;
}
