// EXITINFO.BBS of any contents converted both ways: the first byte picks the
// layout the host wrote (even: 644 bytes, odd: 476), the rest are the record.
// After each conversion the file has the other layout's size, the fields
// both layouts share are kept, and nothing else is left in the directory.
#include "doorkit/caller_info.h"
#include "doorkit/exitinfo.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

constexpr const char* Name = "exitinfo.bbs";

// The common part's fields that are copied as they stand (the two texts at
// 420 and 426 are rebuilt from their length bytes).
void RequireCommonPartKept(const std::string& from, const std::string& to) {
    fuzz::Require(from.compare(0, 420, to, 0, 420) == 0, "the common part changed before 420");
    fuzz::Require(from.compare(435, 18, to, 435, 18) == 0, "the common part changed after 435");
    for (std::size_t at : {420u, 426u}) {
        std::size_t max = at == 420 ? 5 : 8;
        std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(from[at]), max);
        fuzz::Require(static_cast<unsigned char>(to[at]) == len, "a text's length changed");
        fuzz::Require(from.compare(at + 1, len, to, at + 1, len) == 0, "a text changed");
    }
}

void RequireOnlyTheFile() {
    fuzz::Require(fuzz::ListDir() == std::string(Name) + "\n", "a file left beside EXITINFO.BBS");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    if (size == 0) {
        return 0;
    }
    bool qbbs = (data[0] & 1) == 0;
    std::string record(fuzz::Bytes(data + 1, size - 1));
    record.resize(qbbs ? QbbsExitInfoRecordSize : ExitInfoRecordSize, '\0');
    fuzz::WriteFile(Name, record);

    if (qbbs) {
        ConvertExitInfoToRa(Name);
        std::string ra = fuzz::ReadFile(Name);
        fuzz::Require(ra.size() == ExitInfoRecordSize, "not 476 bytes after the conversion");
        RequireCommonPartKept(record, ra);
        fuzz::Require(ra[475] == record[453], "the carried byte lost");
        RequireOnlyTheFile();
        record = ra;
    }
    ConvertExitInfoToQbbs(Name);
    std::string back = fuzz::ReadFile(Name);
    fuzz::Require(back.size() == QbbsExitInfoRecordSize, "not 644 bytes after the conversion");
    RequireCommonPartKept(record, back);
    fuzz::Require(back[453] == record[475], "the carried byte lost on the way back");
    RequireOnlyTheFile();
    return 0;
}
