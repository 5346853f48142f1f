// EXITINFO.BBS converted between the 644-byte and the 476-byte layouts.
#include "doorkit/caller_info.h"
#include "doorkit/exitinfo.h"
#include "doorkit/kit_start.h"
#include "tests/doorkit/exitinfo_fixture.h"
#include "tests/harness/exitinfo_records.h"

#include <gtest/gtest.h>
#include <string>

using harness::QbbsExitInfo;
using harness::RaExitInfo;
using harness::TextAt;

TEST_F(ExitInfo, ToRaKeepsTheCommonPartAndStampsTheTime) {
    std::string qbbs = QbbsExitInfo();
    node.Write("EXITINFO.BBS", qbbs);
    ConvertExitInfoToRa(name);

    // The host's own spelling of the name stays, and nothing is left beside it.
    EXPECT_EQ(node.List(), "EXITINFO.BBS\n");
    std::string ra = node.Read("EXITINFO.BBS");
    ASSERT_EQ(ra.size(), 476u);
    EXPECT_EQ(harness::CommonPartDiff(ra, qbbs), "");
    EXPECT_EQ(static_cast<unsigned char>(ra[453]), 5);
    EXPECT_EQ(TextAt(ra, 453), "14:05");
    EXPECT_EQ(ra[459], 0);
    EXPECT_EQ(static_cast<unsigned char>(ra[475]), 0x5A);
    EXPECT_EQ(CallerInfo.QbbsTailText, "TAILTEXT");
}

TEST_F(ExitInfo, TextsAreCopiedAsTextsCutToTheirMaximum) {
    std::string qbbs = QbbsExitInfo();
    harness::PutText(qbbs, 426, 8, "XYZ");
    // The length byte claims 200 where the field holds 5, so 5 characters are taken. At 635 a
    // length of 12 is cut to 8, which ends exactly at byte 644.
    qbbs[420] = static_cast<char>(200); // longer than the field holds
    qbbs[635] = 12;
    node.Write("exitinfo.bbs", qbbs);
    ConvertExitInfoToRa(name);

    std::string ra = node.Read("exitinfo.bbs");
    ASSERT_EQ(ra.size(), 476u);
    EXPECT_EQ(ra[426], 3);
    EXPECT_EQ(TextAt(ra, 426), "XYZ");
    EXPECT_EQ(ra[420], 5);
    EXPECT_EQ(TextAt(ra, 420), qbbs.substr(421, 5));
    EXPECT_EQ(CallerInfo.QbbsTailText, "TAILTEXT");
}

TEST_F(ExitInfo, ThereAndBackKeepsFieldsAndEmptiesTheTwentyTexts) {
    std::string qbbs = QbbsExitInfo();
    node.Write("EXITINFO.BBS", qbbs);
    ConvertExitInfoToRa(name);
    ConvertExitInfoToQbbs(name);

    EXPECT_EQ(node.List(), "EXITINFO.BBS\n");
    std::string back = node.Read("EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, qbbs), "");
    // In the shorter layout this byte lies at 475, and 453 holds the length of the time text; the
    // way back must move it.
    EXPECT_EQ(static_cast<unsigned char>(back[453]), 0x5A);
    EXPECT_EQ(back[454], 1);
    // From 455 to 626 in steps of 9, a length byte and 8 characters, makes 20 texts; the next
    // step, 635, is the tail text.
    for (std::size_t off = 455; off <= 626; off += 9) {
        EXPECT_EQ(back[off], 0) << "text at " << off;
    }
    EXPECT_EQ(TextAt(back, 635), "TAILTEXT");
}

TEST_F(ExitInfo, BackConversionReadsTheFileAgain) {
    CallerInfo.QbbsTailText = "KEPT";
    std::string ra = RaExitInfo({0x10, 0x20, 0x30, 0x40});
    ra[2] = 'Q';
    ra[475] = 0x33;
    node.Write("exitinfo.bbs", ra + std::string(24, 'z')); // a second record is dropped
    ConvertExitInfoToQbbs(name);

    std::string qbbs = node.Read("exitinfo.bbs");
    ASSERT_EQ(qbbs.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(qbbs, ra), "");
    EXPECT_EQ(qbbs[453], 0x33);
    EXPECT_EQ(TextAt(qbbs, 635), "KEPT");
}

TEST_F(ExitInfo, MissingFileEndsWithFour) {
    EXPECT_EXIT(ConvertExitInfoToRa(name), ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(ConvertExitInfoToQbbs(name), ::testing::ExitedWithCode(4), "");
}

TEST_F(ExitInfo, ShortFileIsReadPastEnd) {
    node.Write("exitinfo.bbs", std::string(643, 'a'));
    EXPECT_EXIT(ConvertExitInfoToRa(name), ::testing::ExitedWithCode(100), "Runtime error 100");
    node.Write("exitinfo.bbs", std::string(400, 'a'));
    EXPECT_EXIT(ConvertExitInfoToQbbs(name), ::testing::ExitedWithCode(100), "Runtime error 100");
    // The conversion ran in a child process, but the file on disk is shared, so this shows that a
    // failed read comes before anything is written.
    EXPECT_EQ(node.Read("exitinfo.bbs"), std::string(400, 'a'));
}
