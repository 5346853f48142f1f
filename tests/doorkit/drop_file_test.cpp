// The drop-file loader: the number reader, flag texts, the DORINFO field
// rules, the drop-file directory and drop files as real hosts write them.
#include "doorkit/caller_info.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit_start.h"
#include "host/base/dos_dirs.h"
#include "host/base/exit_chain.h"
#include "tests/harness/environment.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

using harness::NodeDir;

namespace {

// Turns DORINFO lines and EXITINFO.BBS records into the global CallerInfo and compares the fields
// with what the drop file said. The field rules are tried by handing twelve lines straight to
// FillFromDorInfo; the file rules go through ReadDorInfo, and whole loads through LoadDropFile
// with a node directory standing in for the host's. CallerInfo outlives each load, so the fixture
// puts the start values back before a test, and some loops do so again for each round. The working
// directory is read before and after path checks, because looking for a drop path must not leave
// the process elsewhere.
std::string CurrentDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// Every field of the record, for comparing whole loads.
std::string Dump(const CallerInfoRecord& c) {
    std::string s;
    s += "BbsName=" + c.BbsName.str() + "\n";
    s +=
        "LocalMode=" + std::to_string(c.LocalMode) + " ComPort=" + std::to_string(c.ComPort) + "\n";
    s += "Baud=" + c.Baud.str() + "\n";
    s += "UserName=" + c.UserName.str() + "\n";
    s += "Location=" + c.Location.str() + "\n";
    s += "Graphics=" + std::to_string(c.Graphics) + " Security=" + std::to_string(c.Security) +
         " TimeLeft=" + std::to_string(c.TimeLeft) + "\n";
    s += "Flags=" + c.FlagsA.str() + " " + c.FlagsB.str() + " " + c.FlagsC.str() + " " +
         c.FlagsD.str() + "\n";
    s += "Node=" + std::string(1, c.Node) +
         " BbsType=" + std::to_string(static_cast<int>(c.BbsType)) + "\n";
    s += "ExitPath=" + c.ExitPath.str() + "\n";
    s += "ExitInfoName=" + c.ExitInfoName.str() + "\n";
    // The record is copied by its iterators and not as a C string, so zero bytes inside it do not
    // end the comparison early.
    s += "ExitInfo=" + std::string(c.ExitInfo.begin(), c.ExitInfo.end()) + "\n";
    return s;
}

DorInfoText Lines(std::initializer_list<std::string_view> twelve) {
    DorInfoText lines;
    std::size_t i = 0;
    for (std::string_view l : twelve) {
        lines[i++] = Str255(l);
    }
    return lines;
}

// CallerInfo is reset on the way in, but the binding of drive C lives in the process environment
// and would reach the next test if it were not removed on the way out.
class DropFile : public ::testing::Test {
  protected:
    void SetUp() override { KitStartValues(); }
    void TearDown() override {
        harness::UnsetEnv("DOS_DRIVE_C");
        host::ExitProc = nullptr;
    }
};

} // namespace

// Leading blanks are skipped, while a tab, a trailing blank or a sign before $ makes the whole
// text 0. A number that fits 32 signed bits keeps its low 16: 70000 - 65536 = 4464, and -5 becomes
// 65531. Beyond that the result is 0 and not a wrapped value: the low 16 bits of 99999999999 would
// be 59391.
TEST(DropFileNumber, ReadsAsTheDropFileWritesNumbers) {
    struct Case {
        const char* text;
        std::uint16_t value;
    } cases[] = {
        {"100 ", 0},       {" 100", 100},      {"$64", 100},    {"-5", 65531},
        {"", 0},           {"2147483648", 0},  {"+7", 7},       {"$ff", 255},
        {"$FF", 255},      {"12x", 0},         {"   ", 0},      {"+", 0},
        {"$", 0},          {"-", 0},           {"70000", 4464}, {"2147483647", 65535},
        {"-0", 0},         {"0060", 60},       {"$10000", 0},   {"+$10", 0},
        {"$fffffffff", 0}, {"99999999999", 0}, {"1 2", 0},      {"\t5", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DropFileNumber(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(FlagText, BitZeroLeftmost) {
    EXPECT_EQ(FlagText(0), "--------");
    // 1 sets bit 0, the leftmost place; 5 is 1 + 4, bits 0 and 2, so the first and third places
    // are marked.
    EXPECT_EQ(FlagText(1), "X-------");
    EXPECT_EQ(FlagText(5), "X-X-----");
    EXPECT_EQ(FlagText(128), "-------X");
    EXPECT_EQ(FlagText(255), "XXXXXXXX");
}

TEST_F(DropFile, NameIsLineSevenAndEightCutTo35) {
    std::string first(30, 'F');
    // 30 letters, the joining blank and 4 more make 35, so LASTNAMEXY keeps just LAST.
    FillFromDorInfo(Lines({"BBS", "", "", "COM0", "", "", first, "LASTNAMEXY", "", "", "", ""}));
    EXPECT_EQ(CallerInfo.UserName, first + " LAST");

    // An empty last name must leave no joining blank behind the first name.
    FillFromDorInfo(Lines({"BBS", "", "", "COM0", "", "", "JOHN", "", "", "", "", ""}));
    EXPECT_EQ(CallerInfo.UserName, "JOHN");
}

TEST_F(DropFile, PortLineComparedExactly) {
    struct Case {
        const char* line;
        bool local;
        std::uint8_t port;
    } cases[] = {
        {"COM0", true, 0},  {"COM1", false, 0}, {"COM2", false, 1}, {"COM3", false, 2},
        {"COM4", false, 3}, {"COM5", true, 0},  {"COM9", true, 0},  {"com1", true, 0},
        {"COM1 ", true, 0}, {" COM1", true, 0}, {"", true, 0},      {"COM", true, 0},
    };
    for (const Case& c : cases) {
        // Lines that match no port also end with port 0, the value COM1 gives, so LocalMode is
        // what tells them apart. The reset keeps a port set by the row before from showing up in a
        // row that sets none.
        KitStartValues();
        FillFromDorInfo(Lines({"", "", "", c.line, "", "", "", "", "", "", "", ""}));
        EXPECT_EQ(CallerInfo.LocalMode, c.local) << "'" << c.line << "'";
        EXPECT_EQ(CallerInfo.ComPort, c.port) << "'" << c.line << "'";
    }
}

// "2" is ANSI colour as RBBS-style hosts write it; nothing else near it is.
TEST_F(DropFile, GraphicsForExactlyOneOrTwo) {
    // The rows share one record without a reset. "0" follows two rows that turned graphics on, so
    // it passes only if the loader also writes the field when the answer is no.
    for (auto [line, on] : {std::pair{"1", true},
                            {"2", true},
                            {"0", false},
                            {"3", false},
                            {" 1", false},
                            {"1 ", false},
                            {" 2", false},
                            {"2 ", false},
                            {"12", false},
                            {"", false}}) {
        FillFromDorInfo(Lines({"", "", "", "COM0", "", "", "", "", "", line, "", ""}));
        EXPECT_EQ(CallerInfo.Graphics, on) << "'" << line << "'";
    }
}

// Both fields take the same 16 bits, but Security reads them unsigned and TimeLeft signed: 40000
// stays 40000 in the one and becomes -25536 in the other.
TEST_F(DropFile, NumbersKeepTheirLow16Bits) {
    FillFromDorInfo(Lines({"", "", "", "COM0", "", "", "", "", "", "", "-5", "-5"}));
    EXPECT_EQ(CallerInfo.Security, 65531);
    EXPECT_EQ(CallerInfo.TimeLeft, -5);
    FillFromDorInfo(Lines({"", "", "", "COM0", "", "", "", "", "", "", "40000", "40000"}));
    EXPECT_EQ(CallerInfo.Security, 40000);
    EXPECT_EQ(CallerInfo.TimeLeft, 40000 - 65536);
}

TEST_F(DropFile, NineLineFileLeavesTheRestEmpty) {
    NodeDir node;
    node.Write("dorinfo1.def", "BBS\r\nA\r\nB\r\nCOM1\r\n2400\r\n0\r\nJO\r\nDO\r\nTOWN\r\n");
    DorInfoText lines;
    ReadDorInfo(node / "dorinfo1.def", lines);
    FillFromDorInfo(lines);
    EXPECT_EQ(CallerInfo.Location, "TOWN");
    EXPECT_FALSE(CallerInfo.Graphics);
    EXPECT_EQ(CallerInfo.Security, 0);
    EXPECT_EQ(CallerInfo.TimeLeft, 0);
}

TEST_F(DropFile, LongLinesAreCutAndCtrlZEndsTheText) {
    NodeDir node;
    std::string longLine(300, 'L');
    // The literal is split after \x1a because a hex escape takes every hex digit that follows: the
    // D of "DO" would become part of the character's number.
    node.Write("dorinfo1.def", longLine + "\r\nA\r\nB\r\nCOM0\r\n2400\r\n0\r\nJO\r\n\x1a"
                                          "DO\r\n");
    DorInfoText lines;
    ReadDorInfo(node / "dorinfo1.def", lines);
    EXPECT_EQ(lines[0], std::string(255, 'L'));
    // The 45 characters beyond 255 are dropped up to the line end; if they were read as a line of
    // their own, every later field would move down by one.
    EXPECT_EQ(lines[1], "A");
    EXPECT_EQ(lines[6], "JO");
    EXPECT_EQ(lines[7], "");
}

TEST_F(DropFile, FileExistsAndFileSizeOf) {
    NodeDir node;
    node.Write("EXITINFO.BBS", std::string(476, 'x'));
    node.Write(".hidden", "abc");
    node.MakeDir("sub");
    EXPECT_TRUE(host::FileExists(node / "exitinfo.bbs"));
    // The file is found although the case of its name differs. A size of 0 does not tell a missing
    // file from a directory or a hidden file; FileExists does.
    EXPECT_EQ(host::FileSizeOf(node / "exitinfo.bbs"), 476u);
    EXPECT_TRUE(host::FileExists(node / ".hidden"));
    EXPECT_EQ(host::FileSizeOf(node / ".hidden"), 0u); // hidden files are not ordinary ones
    EXPECT_TRUE(host::FileExists(node / "sub"));
    EXPECT_EQ(host::FileSizeOf(node / "sub"), 0u);
    EXPECT_FALSE(host::FileExists(node / "dorinfo1.def"));
    EXPECT_EQ(host::FileSizeOf(node / "dorinfo1.def"), 0u);

    // The name is cut to 79 characters before the search.
    std::string name = node / "";
    // Fills the name up to exactly 79 characters, so that TAIL lies wholly behind the cut. The
    // node's path with its separator must not be longer than 79, or the unsigned subtraction wraps
    // round to a huge count.
    name += std::string(79 - name.size(), 'n');
    node.Write(name.substr(node.Path().size() + 1), "");
    EXPECT_TRUE(host::FileExists(name + "TAIL"));
}

TEST_F(DropFile, DropPathGetsOneTrailingBackslashAndCurrentDirStays) {
    NodeDir node;
    node.MakeDir("BBS");
    harness::SetEnv("DOS_DRIVE_C", node.Path().c_str());
    std::string before = CurrentDir();
    EXPECT_EQ(CheckDropPath("C:\\BBS\\"), "C:\\BBS\\");
    EXPECT_EQ(CheckDropPath("C:\\BBS"), "C:\\BBS\\");
    // The directory is found in spite of the lower case, and the path comes back as it was given,
    // with just the backslash added.
    EXPECT_EQ(CheckDropPath("c:\\bbs"), "c:\\bbs\\");
    EXPECT_EQ(CurrentDir(), before);
}

TEST_F(DropFile, LoaderTakesTheDropPath) {
    NodeDir node;
    node.MakeDir("BBS");
    node.Write("BBS/DORINFO1.DEF",
               harness::DorInfo({.bbsName = "MY BBS", .port = "COM0", .graphics = "1"}));
    node.Write("BBS/EXITINFO.BBS", harness::RaExitInfo());
    harness::SetEnv("DOS_DRIVE_C", node.Path().c_str());
    std::string before = CurrentDir();
    for (const char* path : {"C:\\BBS\\", "C:\\BBS"}) {
        KitStartValues();
        LoadDropFile('1', path);
        EXPECT_EQ(CallerInfo.ExitPath, "C:\\BBS\\");
        EXPECT_EQ(CallerInfo.ExitInfoName, "C:\\BBS\\exitinfo.bbs");
        EXPECT_EQ(CallerInfo.BbsName, "MY BBS");
        // The flags are not among the DORINFO lines, so this shows that EXITINFO.BBS was found
        // through the drop path as well.
        EXPECT_EQ(CallerInfo.FlagsC, "X-X-----");
        EXPECT_EQ(CurrentDir(), before);
    }
}

namespace {
// Runs as the exit procedure of a death test's child and writes to standard error, where
// EXPECT_EXIT looks for its pattern. The closing bar marks the end of the path, so a deeper
// directory does not match.
void ReportCurrentDir() {
    std::fprintf(stderr, "cwd=%s|\n", CurrentDir().c_str());
}

// The text as a regular expression that matches it alone (a Windows
// directory has backslashes).
std::string Literally(const std::string& text) {
    std::string re;
    for (char c : text) {
        // The bar that ends the report needs escaping too: left bare it would mean "or nothing",
        // and the pattern would match any output.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            re += '\\';
        }
        re += c;
    }
    return re;
}
} // namespace

TEST_F(DropFile, MissingDropPathEndsWithSixBeforeAnyFileIsLookedFor) {
    NodeDir node;
    harness::SetEnv("DOS_DRIVE_C", node.Path().c_str());
    // The child starts in the directory the parent is in, so this text matches only if the process
    // is back there, or never left, when it ends.
    std::string expected = Literally("cwd=" + CurrentDir() + "|");
    EXPECT_EXIT(
        {
            host::ExitProc = ReportCurrentDir;
            CheckDropPath("C:\\NOWHERE\\");
        },
        ::testing::ExitedWithCode(6), expected);
    // No DORINFO there either: the directory is checked first.
    EXPECT_EXIT(
        {
            host::ExitProc = ReportCurrentDir;
            LoadDropFile('1', "C:\\NOWHERE");
        },
        ::testing::ExitedWithCode(6), expected);
}

// The same caller written by a DOS host (CR LF, lower-case names) and by
// hosts on Linux (capital names, LF alone or CR alone).
TEST_F(DropFile, DropFilesAsRealHostsWriteThemLoadTheSame) {
    struct Set {
        const char* dir;
        const char* dorInfo;
        const char* exitInfo;
    } sets[] = {
        {"crlf", "dorinfo1.def", "exitinfo.bbs"},
        {"lf", "DORINFO1.DEF", "EXITINFO.BBS"},
        {"cr", "DORINFO1.DEF", "EXITINFO.BBS"},
    };
    std::string first;
    for (const Set& s : sets) {
        NodeDir node;
        node.Write(s.dorInfo,
                   harness::Fixture(std::string("dropfiles/") + s.dir + "/" + s.dorInfo));
        // The record is the same for each set; what differs is the line ends of the DORINFO text
        // and the case of the file names.
        node.Write(s.exitInfo, harness::RaExitInfo());
        KitStartValues();
        LoadDropFile('1', node.Path());
        EXPECT_EQ(CallerInfo.BbsName, "TANGLEWOOD BBS") << s.dir;
        EXPECT_FALSE(CallerInfo.LocalMode) << s.dir;
        EXPECT_EQ(CallerInfo.ComPort, 1) << s.dir;
        EXPECT_EQ(CallerInfo.Baud, "19200 BAUD,N,8,1") << s.dir;
        EXPECT_EQ(CallerInfo.UserName, "JOHN DOE") << s.dir;
        EXPECT_EQ(CallerInfo.Location, "OAKVILLE, ON") << s.dir;
        EXPECT_TRUE(CallerInfo.Graphics) << s.dir;
        EXPECT_EQ(CallerInfo.Security, 110) << s.dir;
        EXPECT_EQ(CallerInfo.TimeLeft, 45) << s.dir;
        EXPECT_EQ(CallerInfo.FlagsA, "X-------") << s.dir;
        EXPECT_EQ(CallerInfo.FlagsB, "-------X") << s.dir;
        EXPECT_EQ(CallerInfo.FlagsC, "X-X-----") << s.dir;
        EXPECT_EQ(CallerInfo.FlagsD, "XXXXXXXX") << s.dir;
        EXPECT_EQ(CallerInfo.BbsType, BbsType::RemoteAccess) << s.dir;
        // The name is the one the loader builds, in lower case, even for the sets whose file on
        // disk has capitals.
        EXPECT_EQ(CallerInfo.ExitInfoName, node.Path() + "\\exitinfo.bbs") << s.dir;
        // Apart from the directory, every field is the same for each set.
        CallerInfo.ExitPath.clear();
        CallerInfo.ExitInfoName.clear();
        // The first set gives the pattern for the others. Dump writes its labels even for empty
        // fields, so an empty text can stand for "no set loaded yet".
        if (first.empty()) {
            first = Dump(CallerInfo);
        } else {
            EXPECT_EQ(Dump(CallerInfo), first) << s.dir;
        }
    }
}
