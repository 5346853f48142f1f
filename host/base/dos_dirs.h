// DOS directory services on the host: make, change and read the current
// directory, and the directory search with the two questions the door asks
// of it. Each returns a DOS error number (0 for success).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

[[nodiscard]] int MakeDir(std::string_view name);
[[nodiscard]] int ChangeDir(std::string_view name);
[[nodiscard]] int GetCurDir(std::string& dir);

// DOS directory search: the first entry matching `pattern` (wildcards * and ?
// in its last component, as DOS matches them) whose attributes fit `attrMask`.
enum DosAttr : std::uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolumeId = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
    AttrAnyFile = 0x3F,
};
struct FoundEntry {
    std::string Name;
    std::uint32_t Size = 0;
    std::uint8_t Attr = 0;
};
[[nodiscard]] int FindFirst(std::string_view pattern, std::uint8_t attrMask, FoundEntry& found);

// A search for the name, cut to 79 characters, with every attribute in the
// mask finds an entry.
bool FileExists(std::string_view fileName);
// Size of the first ordinary file a search for the name finds (hidden and
// system files are not ordinary), or 0.
std::uint32_t FileSizeOf(std::string_view fileName);

} // namespace host
