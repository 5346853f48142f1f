// EXITINFO.BBS converted where the system's own limits and links come in:
// a write cut short by the file-size limit, and a drop file that is a link.
#include "doorkit/exitinfo.h"
#include "tests/doorkit/exitinfo_fixture.h"
#include "tests/harness/exitinfo_records.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using harness::QbbsExitInfo;

namespace {
void ConvertWithFileSizeLimit(const std::string& name) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{300, 300}; // short of the record, with room for the reports
    setrlimit(RLIMIT_FSIZE, &limit);
    ConvertExitInfoToRa(name);
}
} // namespace

// A write that fails (here the file-size limit stands in for a full disk)
// leaves the drop file as it was, with no stray file beside it.
TEST_F(ExitInfo, FailedWriteLeavesTheOldFileWhole) {
    std::string qbbs = QbbsExitInfo();
    node.Write("EXITINFO.BBS", qbbs);
    EXPECT_EXIT(ConvertWithFileSizeLimit(name), ::testing::ExitedWithCode(101),
                "Runtime error 101");
    EXPECT_EQ(node.List(), "EXITINFO.BBS\n");
    EXPECT_EQ(node.Read("EXITINFO.BBS"), qbbs);
}

// A drop file linked in from the host's own node directory stays a link, and
// the host's file is the one converted.
TEST_F(ExitInfo, LinkedDropFileStaysALink) {
    node.MakeDir("host");
    std::string qbbs = QbbsExitInfo();
    node.Write("host/EXITINFO.BBS", qbbs);
    ASSERT_EQ(symlink((node / "host/EXITINFO.BBS").c_str(), name.c_str()), 0);
    ConvertExitInfoToRa(name);
    EXPECT_EQ(node.Read("host/EXITINFO.BBS").size(), 476u);
    ConvertExitInfoToQbbs(name);
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(node.List("host"), "EXITINFO.BBS\n");
    EXPECT_EQ(harness::CommonPartDiff(node.Read("host/EXITINFO.BBS"), qbbs), "");
    EXPECT_EQ(node.Read("host/EXITINFO.BBS").size(), 644u);
}
