// A DORINFO1.DEF of any bytes, read and taken into the caller record the way
// the drop-file loader does, with the four EXITINFO flag bytes, then drawn
// on the sysop information screen (its frame, the same for every caller,
// drawn once). The bytes are read from memory, as the loader reads them
// from the file.
#include "doorkit/caller_info.h"
#include "doorkit/drop_file.h"
#include "doorkit/sysop_info.h"
#include "doorkit/testing.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    static const bool framed = (DrawSysopFrame(), true);
    (void)framed;
    std::string_view bytes = fuzz::Bytes(data, size);
    std::uint8_t flags[4] = {};
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        flags[i] = data[i];
    }
    bytes.remove_prefix(std::min<std::size_t>(4, size));

    DorInfoText lines;
    ReadDorInfoBytes(bytes, lines);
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
    DrawSysopValues();
    return 0;
}
