// The text-line reader with its two rule sets: auto.msg (only CR ends a
// line) and files that hosts and shells write (CR LF, CR or LF).
#include "host/base/dos_error.h"
#include "host/base/text_file.h"

#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::LineRule;

namespace {

// Checks how lines are cut from bytes by running one table of inputs through both rules. ReadAll
// reads each input twice, as a file and from memory, and ReadLines drains a reader up to its end
// and closes it. The later tests cover reading on at the end, the helper that fetches just a first
// line, and input of many long lines.
std::vector<std::string> ReadLines(host::TextReader& reader) {
    std::vector<std::string> lines;
    // Eof has to be asked before each read: a read at the end succeeds with an empty line, so an
    // empty file would otherwise give one line instead of none.
    while (!reader.Eof()) {
        Str255 line;
        EXPECT_EQ(reader.ReadLine(line), host::DosOk);
        lines.push_back(line.str());
        // Stops a reader that never reports its end; the 1001 lines gathered by then match no
        // expected list, so the test fails instead of hanging.
        if (lines.size() > 1000) {
            break;
        }
    }
    EXPECT_EQ(reader.Close(), host::DosOk);
    return lines;
}

// The lines of the bytes as a file, which the same bytes read from memory
// (as the fuzz targets read them) must give too.
std::vector<std::string> ReadAll(const std::string& bytes, LineRule rule) {
    harness::NodeDir dir;
    dir.Write("file.txt", bytes);
    host::TextReader reader;
    // The name differs in case from the one written, so opening must find the file regardless of
    // case.
    EXPECT_EQ(reader.Open(dir / "FILE.TXT", rule), host::DosOk);
    std::vector<std::string> lines = ReadLines(reader);
    host::TextReader fromMemory;
    fromMemory.OpenBytes(bytes, rule);
    EXPECT_EQ(ReadLines(fromMemory), lines);
    return lines;
}

using Lines = std::vector<std::string>;

// The two expectations differ only where a LF does not directly follow a CR, or is a second one
// after it.
struct Case {
    const char* what;
    std::string bytes;
    // A LF right after the CR goes with it, any other LF is a byte of the line: "a\n\rb" gives
    // "a\n" and "b".
    Lines crOnly;     // read as auto.msg is
    // LF CR is no pair here: in "a\n\rb" the LF ends "a", the CR ends an empty line, and "b"
    // follows.
    Lines anyLineEnd; // read as dorinfo1.def, tovri4.cfg, usernum.tvr are
};

// The letter changes exactly at the maximum, so a single b in a result shows a cut made too late
// or a rest read as a line.
const std::string L300 = std::string(255, 'a') + std::string(45, 'b');

// Skipping an overlong line runs to that rule's own line end. With the LF in the skipped rest,
// CrOnly goes on to the CR and loses the x, while AnyLineEnd stops at the LF and gives x as a
// line.
const Case Cases[] = {
    {"CR LF ends lines", "one\r\ntwo\r\n", {"one", "two"}, {"one", "two"}},
    {"a CR alone ends a line", "one\rtwo\r", {"one", "two"}, {"one", "two"}},
    {"a LF alone", "one\ntwo\n", {"one\ntwo\n"}, {"one", "two"}},
    {"LF inside a line", "a\nb\r\n", {"a\nb"}, {"a", "b"}},
    {"LF CR", "a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
    {"only the first LF after a CR is skipped", "a\r\n\nb\r\n", {"a", "\nb"}, {"a", "", "b"}},
    {"an empty line", "\r\n\r\nx", {"", "", "x"}, {"", "", "x"}},
    {"no line end at the end", "last", {"last"}, {"last"}},
    {"an empty file", "", {}, {}},
    {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}, {"one", "tw"}},
    {"Ctrl-Z at a line start", "one\r\n\x1Atwo\r\n", {"one"}, {"one"}},
    {"a long line keeps 255 and skips the rest",
     L300 + "\r\nnext\r\n",
     {std::string(255, 'a'), "next"},
     {std::string(255, 'a'), "next"}},
    {"a line of exactly 255",
     std::string(255, 'c') + "\r\n",
     {std::string(255, 'c')},
     {std::string(255, 'c')}},
    {"a LF in the skipped rest",
     L300 + "\nx\r\ny",
     {std::string(255, 'a'), "y"},
     {std::string(255, 'a'), "x", "y"}},
    {"NUL and high bytes are ordinary",
     std::string("a\0b\xC4\x01\r\n", 6),
     {std::string("a\0b\xC4\x01", 5)},
     {std::string("a\0b\xC4\x01", 5)}},
    {"colour codes and marks",
     "\x03\x05Hi\x01\r\n \r\n",
     {"\x03\x05Hi\x01", " "},
     {"\x03\x05Hi\x01", " "}},
};

} // namespace

TEST(TextReader, AutoMessageRule) {
    for (const Case& c : Cases) {
        EXPECT_EQ(ReadAll(c.bytes, LineRule::CrOnly), c.crOnly) << c.what;
    }
}

TEST(TextReader, HostFileRule) {
    for (const Case& c : Cases) {
        EXPECT_EQ(ReadAll(c.bytes, LineRule::AnyLineEnd), c.anyLineEnd) << c.what;
    }
}

TEST(TextReader, ReadingOnAtTheEndGivesEmptyLines) {
    harness::NodeDir dir;
    dir.Write("f", "x\x1Ay\r\n");
    host::TextReader reader;
    ASSERT_EQ(reader.Open(dir / "f", LineRule::CrOnly), host::DosOk);
    Str255 line;
    EXPECT_EQ(reader.ReadLine(line), host::DosOk);
    EXPECT_EQ(line, "x");
    // Repeated, because a read at the end must neither fail nor move on to the y behind the
    // Ctrl-Z.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.Eof());
        EXPECT_EQ(reader.ReadLine(line), host::DosOk);
        EXPECT_EQ(line, "");
    }
}

TEST(TextReader, FirstLineOfAFile) {
    harness::NodeDir dir;
    dir.Write("TOVRI4.CFG", "C:\\BBS\\gfiles\\\r\nextra line\r\n");
    dir.Write("usernum.tvr", "12 \r\n7 \r\n");
    dir.Write("empty", "");
    Str255 line;
    EXPECT_EQ(host::ReadFirstLine(dir / "tovri4.cfg", LineRule::AnyLineEnd, line), host::DosOk);
    EXPECT_EQ(line, "C:\\BBS\\gfiles\\");
    EXPECT_EQ(host::ReadFirstLine(dir / "usernum.tvr", LineRule::AnyLineEnd, line), host::DosOk);
    // The space stays: the helper cuts at the line end and trims nothing.
    EXPECT_EQ(line, "12 ");
    EXPECT_EQ(host::ReadFirstLine(dir / "empty", LineRule::CrOnly, line), host::DosOk);
    // The variable still held "12 " from the read before, so an empty file must clear it.
    EXPECT_EQ(line, "");
    EXPECT_EQ(host::ReadFirstLine(dir / "missing", LineRule::CrOnly, line), host::DosFileNotFound);
    EXPECT_EQ(host::ReadFirstLine(dir / "nodir/x", LineRule::CrOnly, line), host::DosPathNotFound);
}

TEST(TextReader, LinesLongerThanTheReadBuffer) {
    // Lines that cross the reader's own buffer keep every byte.
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 100; ++i) {
        // 200 bytes stay below the maximum of 255, so nothing is cut, and neighbouring lines
        // differ in their letter, so a lost or doubled piece shows.
        std::string l(200, static_cast<char>('A' + i % 26));
        bytes += l + "\r\n";
        expected.push_back(l);
    }
    EXPECT_EQ(ReadAll(bytes, LineRule::CrOnly), expected);
}
