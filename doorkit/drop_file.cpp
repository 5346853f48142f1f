#include "doorkit/drop_file.h"

#include "doorkit/sysop_info.h"

// Filled in with the drop-file loader; until then the door runs in local
// mode from the start values.
void LoadDropFile(char, std::string_view) {
    ShowSysopInfo();
}
Str255 CheckDropPath(std::string_view path) {
    return Str255(path);
}
bool FileExists(std::string_view) {
    return false;
}
std::uint32_t FileSizeOf(std::string_view) {
    return 0;
}
Text<8> FlagText(std::uint8_t flags) {
    Text<8> t;
    for (int k = 0; k < 8; ++k) {
        t += (flags >> k) & 1 ? 'X' : '-';
    }
    return t;
}
