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

// Whether `name` matches the search mask as DOS matches it: * any run of
// bytes, ? any one, letters without regard to case, and a mask ending in
// ".*" taking a name without an extension too.
bool MaskMatches(std::string_view mask, std::string_view name);

// A search for the name, cut to 79 characters, with every attribute in the
// mask: 0 when it finds an entry, else why not: file not found (2), path
// not found (3), too many open files (4: the directory could not be
// opened for the search), access denied (5).
[[nodiscard]] int LookForFile(std::string_view fileName);
// LookForFile found an entry.
bool FileExists(std::string_view fileName);

// The directory is there (0, else path not found) and whether the program
// may make files in it.
[[nodiscard]] int LookAtDirectory(std::string_view dosPath, bool& writable);
// Size of the first ordinary file a search for the name finds (hidden and
// system files are not ordinary), or 0.
std::uint32_t FileSizeOf(std::string_view fileName);

} // namespace host
