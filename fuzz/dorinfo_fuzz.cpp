// A DORINFO1.DEF of any bytes, read and taken into the caller record the way
// the drop-file loader does, with the four EXITINFO flag bytes, then drawn
// on the sysop information screen.
#include "doorkit/caller_info.h"
#include "doorkit/drop_file.h"
#include "doorkit/sysop_info.h"
#include "fuzz/fuzz_support.h"
#include "host/dos_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::uint8_t flags[4] = {};
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        flags[i] = data[i];
    }
    bytes.remove_prefix(std::min<std::size_t>(4, size));
    fuzz::WriteFile("DORINFO1.DEF", bytes);

    fuzz::Require(host::FileExists("dorinfo1.def"), "the drop file is not found by its small name");
    DorInfoText lines;
    ReadDorInfo("dorinfo1.def", lines);
    for (const Str255& line : lines) {
        for (char c : line.view()) {
            fuzz::Require(c != '\r' && c != '\n' && c != 26, "a line end inside a DORINFO line");
        }
    }
    FillFromDorInfo(lines);
    fuzz::Require(CallerInfo.ComPort < 4, "a port past COM4");
    CallerInfo.FlagsA = FlagText(flags[0]);
    CallerInfo.FlagsB = FlagText(flags[1]);
    CallerInfo.FlagsC = FlagText(flags[2]);
    CallerInfo.FlagsD = FlagText(flags[3]);
    DrawSysopInfo();
    return 0;
}
