// EXITINFO.BBS records of any contents converted both ways: the first byte
// picks the layout the host wrote (even: 644 bytes, odd: 476), the rest are
// the record. The records are converted in memory, as the conversions
// convert the file's first record. After each conversion the fields both
// layouts share are kept, and a 644-byte record's text at 635 comes back.
#include "doorkit/caller_info.h"
#include "doorkit/exitinfo.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

namespace {

// The common part's fields that are copied as they stand (the two texts at
// 420 and 426 are rebuilt from their length bytes).
template <typename From, typename To> void RequireCommonPartKept(const From& from, const To& to) {
    fuzz::Require(std::equal(from.begin(), from.begin() + 420, to.begin()),
                  "the common part changed before 420");
    fuzz::Require(std::equal(from.begin() + 435, from.begin() + 453, to.begin() + 435),
                  "the common part changed after 435");
    for (std::size_t at : {420u, 426u}) {
        std::size_t max = at == 420 ? 5 : 8;
        std::size_t len = std::min<std::size_t>(from[at], max);
        fuzz::Require(to[at] == len, "a text's length changed");
        fuzz::Require(
            std::equal(from.begin() + at + 1, from.begin() + at + 1 + len, to.begin() + at + 1),
            "a text changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    if (size == 0) {
        return 0;
    }
    bool qbbs = (data[0] & 1) == 0;
    std::size_t given = size - 1;
    RaRecord ra{};
    if (qbbs) {
        QbbsRecord host{};
        std::copy_n(data + 1, std::min(given, host.size()), host.begin());
        ra = RaRecordOf(host);
        RequireCommonPartKept(host, ra);
        fuzz::Require(ra[475] == host[453], "the carried byte lost");
        QbbsRecord back = QbbsRecordOf(ra);
        std::size_t tail = std::min<std::size_t>(host[635], 8);
        fuzz::Require(back[635] == tail && std::equal(host.begin() + 636, host.begin() + 636 + tail,
                                                      back.begin() + 636),
                      "the text at 635 lost");
    } else {
        std::copy_n(data + 1, std::min(given, ra.size()), ra.begin());
    }
    QbbsRecord back = QbbsRecordOf(ra);
    RequireCommonPartKept(ra, back);
    fuzz::Require(back[453] == ra[475], "the carried byte lost on the way back");
    fuzz::Require(back[454] == 1, "byte 454 not set");
    for (std::size_t at = 455; at < 635; at += 9) {
        fuzz::Require(back[at] == 0, "one of the twenty texts not emptied");
    }
    return 0;
}
