// The drop files of today's hosts, read as the launcher's reader reads them:
// each host's own bytes, what a made dorinfo1.def holds, and the files that
// cannot be used, each named for what is wrong.
#include "launcher/host_drop_files.h"

#include "host/launch/launch_system.h"

#include "tests/harness/bytes_shown.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using harness::Door32Sys;
using harness::DoorSys;
using harness::TextLines;
using harness::Visible;

namespace {

// The binding of a socket a host hands over as handle N: telnet:N on
// POSIX, handle:N (raw) on Windows.
std::string Handed(const std::string& n) {
    return std::string(host::launch::HandedSocketWay) + ":" + n;
}

// Line `n` (from 1) of a made dorinfo1.def.
std::string DorInfoLine(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) {
        at = text.find("\r\n", at) + 2;
    }
    return text.substr(at, text.find("\r\n", at) - at);
}

std::string Read(HostDropFormat format, const std::string& bytes, HostDropFile& file) {
    return ReadHostDropFile(format, bytes, file);
}

struct HostFile {
    const char* fixture;
    HostDropFormat format;
    std::string user;
    std::string binding;
    std::string bindingWhy;
    std::string dorInfo; // for a caller on the line; "" for CHAIN.TXT
};

} // namespace

// Each host's own drop file gives the number, the line and the DORINFO's
// lines: names split at the first blank, the handle or alias first, ANSI
// as the file says, the speed, security and minutes as they are.
TEST(HostDropFiles, EachHostsOwnBytes) {
    const HostFile files[] = {
        {"synchronet/DOOR32.SYS", HostDropFormat::Door32, "17", Handed("23"), "",
         TextLines({"Synchronet BBS for Linux  Version 3.20a", "", "", "COM1", "38400 BAUD,N,8,1",
                    "0", "Night", "Owl", "", "1", "50", "45"})},
        {"enigma/door32.sys", HostDropFormat::Door32, "3", "",
         "line 2 (the caller's line) is -1, no descriptor: give the door's line as the binding",
         TextLines({"Fenwick BBS", "", "", "COM1", "115200 BAUD,N,8,1", "0", "ellie", "", "", "1",
                    "10", "546"})},
        {"enigma/DOOR.SYS", HostDropFormat::DoorSys, "3", "", "",
         TextLines({"the BBS", "", "", "COM1", "57600 BAUD,N,8,1", "0", "ellie", "", "Anywhere",
                    "1", "10", "256"})},
        {"mystic/door32.sys", HostDropFormat::Door32, "1", "", "",
         TextLines({"Mystic 1.07", "", "", "COM1", "38400 BAUD,N,8,1", "0", "g00r00", "", "", "1",
                    "255", "58"})},
        {"wwiv/chain.txt", HostDropFormat::Chain, "17", "", "", ""},
    };
    for (const HostFile& f : files) {
        SCOPED_TRACE(f.fixture);
        HostDropFile file;
        ASSERT_EQ(Read(f.format, harness::Fixture(std::string("dropfiles/") + f.fixture), file),
                  "");
        EXPECT_EQ(file.UserNumber, f.user);
        std::string why;
        EXPECT_EQ(HostDropBinding(file, why), f.binding);
        EXPECT_EQ(why, f.bindingWhy);
        if (!f.dorInfo.empty()) {
            EXPECT_EQ(Visible(DorInfoForHostDrop(file, false)), Visible(f.dorInfo));
        }
    }
}

// The caller's name: DOOR32.SYS's handle (line 7), else its real name (line
// 6); DOOR.SYS's alias (line 36), else its full name (line 10), also in a
// DOOR.SYS of 31 lines. DORINFO's two names are it split at the first blank.
TEST(HostDropFiles, TheCallersNameAndItsTwoHalves) {
    struct Case {
        const char* what;
        HostDropFormat format;
        std::string bytes;
        std::string first, last;
    } cases[] = {
        {"handle", HostDropFormat::Door32, Door32Sys({{7, "Night Owl"}}), "Night", "Owl"},
        {"no handle", HostDropFormat::Door32, Door32Sys({{7, ""}}), "Jane", "Smith"},
        {"a blank handle", HostDropFormat::Door32, Door32Sys({{7, "   "}}), "Jane", "Smith"},
        {"blanks around and between", HostDropFormat::Door32, Door32Sys({{7, " Mary  Ann Lee "}}),
         "Mary", "Ann Lee"},
        {"alias", HostDropFormat::DoorSys, DoorSys(), "ellie", ""},
        {"no alias", HostDropFormat::DoorSys, DoorSys({{36, ""}}), "Ellie", "Ripley"},
        {"31 lines", HostDropFormat::DoorSys, DoorSys({}, 31), "Ellie", "Ripley"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostDropFile file;
        ASSERT_EQ(Read(c.format, c.bytes, file), "");
        std::string dorInfo = DorInfoForHostDrop(file, false);
        EXPECT_EQ(DorInfoLine(dorInfo, 7), c.first);
        EXPECT_EQ(DorInfoLine(dorInfo, 8), c.last);
    }
}

// ANSI: DOOR32.SYS emulation 1, 3 or 4, DOOR.SYS GR; the port: COM0 for a
// local caller (comm type 0, COM0:) where no binding is given.
TEST(HostDropFiles, GraphicsAndTheLocalCaller) {
    struct Case {
        HostDropFormat format;
        std::string bytes;
        bool ansi;
        bool local;
    } cases[] = {
        {HostDropFormat::Door32, Door32Sys({{10, "0"}}), false, false},
        {HostDropFormat::Door32, Door32Sys({{10, "1"}}), true, false},
        {HostDropFormat::Door32, Door32Sys({{10, "2"}}), false, false},
        {HostDropFormat::Door32, Door32Sys({{10, "3"}}), true, false},
        {HostDropFormat::Door32, Door32Sys({{10, " 4 "}}), true, false},
        {HostDropFormat::Door32, Door32Sys({{1, "0"}, {10, "x"}}), false, true},
        {HostDropFormat::DoorSys, DoorSys({{20, "GR"}}), true, false},
        {HostDropFormat::DoorSys, DoorSys({{20, "NG"}}), false, false},
        {HostDropFormat::DoorSys, DoorSys({{20, "7E"}}), false, false},
        {HostDropFormat::DoorSys, DoorSys({{1, "COM0:"}}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.bytes.substr(0, 40)));
        HostDropFile file;
        ASSERT_EQ(Read(c.format, c.bytes, file), "");
        EXPECT_EQ(file.Ansi, c.ansi);
        EXPECT_EQ(file.Local, c.local);
        std::string dorInfo = DorInfoForHostDrop(file, file.Local);
        EXPECT_EQ(DorInfoLine(dorInfo, 4), c.local ? "COM0" : "COM1");
        EXPECT_EQ(DorInfoLine(dorInfo, 10), c.ansi ? "1" : "0");
    }
}

// The line DOOR32.SYS gives: the handed socket for comm type 2, fd:N for 1, none for
// a local caller; a handle that is no descriptor is said to be none.
TEST(HostDropFiles, TheLineFromTheHandle) {
    struct Case {
        std::string comm, handle, binding, why;
    } cases[] = {
        {"2", "3", Handed("3"), ""},
        {"2", " 1023 ", Handed("1023"), ""},
        {"1", "4", "fd:4", ""},
        {"0", "-1", "", ""},
        {"0", "0", "", ""},
        {"2", "-1", "",
         "line 2 (the caller's line) is -1, no descriptor: give the door's line as the binding"},
        {"1", "1234567890", "",
         "line 2 (the caller's line) is 1234567890, no descriptor: give the door's line as the "
         "binding"},
        // wider than 32 bits, read alike where long has 32 bits
        {"2", "4294967300", "",
         "line 2 (the caller's line) is 4294967300, no descriptor: give the door's line as the "
         "binding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comm + "/" + c.handle);
        HostDropFile file;
        ASSERT_EQ(Read(HostDropFormat::Door32, Door32Sys({{1, c.comm}, {2, c.handle}}), file), "");
        std::string why;
        EXPECT_EQ(HostDropBinding(file, why), c.binding);
        EXPECT_EQ(why, c.why);
    }
}

// Line ends CR LF, LF or CR alone; a Ctrl-Z ends the text; blanks around a
// number go; lines past those the file has are not looked at.
TEST(HostDropFiles, LineEndsBlanksAndTheEnd) {
    std::string lf = Door32Sys();
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) {
        lf.replace(at, 2, "\n");
    }
    std::string cr = lf;
    for (char& c : cr) {
        c = c == '\n' ? '\r' : c;
    }
    for (const std::string& bytes :
         {lf, cr, Door32Sys({{5, " 17 "}}) + std::string("\x1a\0\0binary", 9),
          Door32Sys() + std::string(300, 'x') + "\r\n\x01\x02"}) {
        SCOPED_TRACE(Visible(bytes.substr(0, 30)));
        HostDropFile file;
        ASSERT_EQ(Read(HostDropFormat::Door32, bytes, file), "");
        EXPECT_EQ(file.UserNumber, "17");
        EXPECT_EQ(file.Handle, 5);
    }
    HostDropFile file;
    ASSERT_EQ(Read(HostDropFormat::Chain, "  42\t\n", file), "");
    EXPECT_EQ(file.UserNumber, "42");
}

// A line holds 255 bytes at the most: one of 255 is taken whole, one of 256
// makes the file one that cannot be used, in any line and format.
TEST(HostDropFiles, ALineOf255BytesIsTakenAndOneOf256IsNot) {
    const std::string name = "Jane " + std::string(250, 'S');
    struct Case {
        HostDropFormat format;
        std::string bytes;
        std::string why;
        std::string name; // the caller's name taken, where the file is read
    } cases[] = {
        {HostDropFormat::Door32, Door32Sys({{7, name}}), "", name},
        {HostDropFormat::Door32, Door32Sys({{7, name + "S"}}), "line 7 is longer than 255 bytes",
         ""},
        {HostDropFormat::DoorSys, DoorSys({{36, name}}), "", name},
        {HostDropFormat::DoorSys, DoorSys({{36, name + "S"}}), "line 36 is longer than 255 bytes",
         ""},
        {HostDropFormat::Chain, std::string(253, ' ') + "42\r\n", "", ""},
        {HostDropFormat::Chain, std::string(254, ' ') + "42\r\n", "line 1 is longer than 255 bytes",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.bytes.substr(0, 40)) + " ... " + std::to_string(c.bytes.size()));
        HostDropFile file;
        ASSERT_EQ(Read(c.format, c.bytes, file), c.why);
        if (!c.name.empty()) {
            EXPECT_EQ(file.CallerName, c.name);
        }
    }
}

// A file that cannot be used is named for what is wrong with it, whatever
// it holds; nothing of it is taken.
TEST(HostDropFiles, FilesThatCannotBeUsed) {
    struct Case {
        const char* what;
        HostDropFormat format;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"empty", HostDropFormat::Door32, "", "is empty"},
        {"a Ctrl-Z first", HostDropFormat::Door32, "\x1a" + Door32Sys(), "is empty"},
        {"too short", HostDropFormat::Door32, TextLines({"2", "5", "38400", "X", "17"}),
         "is too short: 5 lines, DOOR32.SYS has 11"},
        {"one line", HostDropFormat::Door32, "2", "is too short: 1 line, DOOR32.SYS has 11"},
        {"a handle that is no number", HostDropFormat::Door32, Door32Sys({{2, "socket"}}),
         "line 2 (the comm or socket handle) is not a number"},
        {"an empty handle", HostDropFormat::Door32, Door32Sys({{2, ""}}),
         "line 2 (the comm or socket handle) is not a number"},
        {"a handle of 11 digits", HostDropFormat::Door32, Door32Sys({{2, "12345678901"}}),
         "line 2 (the comm or socket handle) is not a number"},
        {"a comm type of 3", HostDropFormat::Door32, Door32Sys({{1, "3"}}),
         "line 1 (the comm type) is not 0, 1 or 2"},
        {"a user number that is no number", HostDropFormat::Door32, Door32Sys({{5, "17a"}}),
         "line 5 (the user number) is not a number"},
        {"binary", HostDropFormat::Door32,
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     11),
         "holds binary data (byte 0x7F in line 1), not text"},
        {"a NUL inside", HostDropFormat::Door32, Door32Sys({{6, std::string("Ja\0ne", 5)}}),
         "holds binary data (byte 0x00 in line 6), not text"},
        {"a 200 KB line", HostDropFormat::Door32, std::string(200 * 1024, '2') + "\r\n",
         "line 1 is longer than 255 bytes"},
        {"DOOR.SYS too short", HostDropFormat::DoorSys, DoorSys({}, 30),
         "is too short: 30 lines, DOOR.SYS has 31"},
        {"DOOR.SYS user number", HostDropFormat::DoorSys, DoorSys({{26, ""}}),
         "line 26 (the user number) is not a number"},
        {"CHAIN.TXT empty", HostDropFormat::Chain, "\x1a", "is empty"},
        {"CHAIN.TXT user number", HostDropFormat::Chain, "JOHN DOE\r\n17\r\n",
         "line 1 (the user number) is not a number"},
        {"CHAIN.TXT binary", HostDropFormat::Chain, std::string("\x1b[2J17\r\n"),
         "holds binary data (byte 0x1B in line 1), not text"},
        // An editor's UTF-8 signature, named as such, not as line 1's value.
        {"a byte-order mark", HostDropFormat::Door32, "\xEF\xBB\xBF" + Door32Sys(),
         "begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1"},
        {"DOOR.SYS byte-order mark", HostDropFormat::DoorSys, "\xEF\xBB\xBF" + DoorSys(),
         "begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1"},
        {"CHAIN.TXT byte-order mark", HostDropFormat::Chain,
         "\xEF\xBB\xBF"
         "17\r\n",
         "begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF) before line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostDropFile file;
        EXPECT_EQ(Read(c.format, c.bytes, file), c.why);
    }
}

// DORINFO's minutes are a signed 16-bit count to the door: a host's count
// above it is taken as 32767; every other text goes as it is (the door
// reads it as it reads any DORINFO).
TEST(HostDropFiles, MinutesAboveTheDoorsRangeAreItsLargest) {
    const std::pair<const char*, const char*> cases[] = {
        {"65535", "32767"},  {"32768", "32767"},
        {"+40000", "32767"}, {"00099999999999999999", "32767"},
        {"32767", "32767"},  {"0032767", "0032767"},
        {"60", "60"},        {"", ""},
        {"-5", "-5"},        {"abc", "abc"},
        {"$FFFF", "$FFFF"},
    };
    for (auto [given, line12] : cases) {
        HostDropFile file;
        file.TimeLeft = given;
        std::string dorInfo = DorInfoForHostDrop(file, false);
        std::string last = dorInfo.substr(0, dorInfo.size() - 2);
        last = last.substr(last.rfind("\r\n") + 2);
        EXPECT_EQ(last, line12) << given;
    }
}
