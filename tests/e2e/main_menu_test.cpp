// The door started in a node directory with standard input and output as
// pipes, the sysop at the local keyboard: the local byte stream from the
// banner to the menu prompt, the echo of the chosen key, keys ignored.
#include "tests/e2e/door_node.h"

#include <gtest/gtest.h>

#include <chrono>

using doore2e::SysopNode;
using harness::Program;
using harness::Visible;

namespace {

Program StartDoor(const harness::Node& node, std::string_view keys) {
    return Program(node.Options(keys));
}

const std::string Banner = "Fossil installed\r\n\f"
                           "            Welcome to the Corvalis Door v4 for Vantor\r\n"
                           "                                 By Kaldoren\r\n"
                           "\r\n\r\n\r\n";

const std::string Menu = "What would you like to do? \r\n"
                         "\r\n"
                         "<R>ead OLD Auto Message\r\n"
                         "<W>rite NEW Auto Message\r\n"
                         "<Q>uit to \r\n"
                         "\r\n"
                         "What do you want to do <RWQ> ? ";

// The colour sequences of the menu's colours on black.
const std::string Cyan = "\x1b[0;0;36;40m";
const std::string LightCyan = "\x1b[0;1;36;40m";
const std::string Yellow = "\x1b[0;1;33;40m";
const std::string White = "\x1b[0;1;37;40m";

} // namespace

// Keys that end at the menu's Q: the banner, the menu and the echo of the
// one key taken, whatever came before it.
struct QuitKeys {
    const char* name;
    std::string keys;
};

void PrintTo(const QuitKeys& k, std::ostream* os) {
    *os << k.name;
}

class MainMenuKeys : public testing::TestWithParam<QuitKeys> {};

TEST_P(MainMenuKeys, BannerMenuAndTheEchoOfTheAcceptedKey) {
    harness::Node node = SysopNode("0");
    Program door = StartDoor(node, GetParam().keys);
    const std::string shown = Banner + Menu + "Q\r\n\r\n";
    ASSERT_TRUE(door.AwaitLocal(shown)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes().substr(0, shown.size()), shown) << Visible(door.LocalBytes());
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
}

INSTANTIATE_TEST_SUITE_P(Local, MainMenuKeys,
                         testing::Values(
                             // Keys outside R, W, Q are ignored; a lower-case q is taken as Q.
                             QuitKeys{"OthersIgnored", "x1 \x1b[A\r?Q"},
                             QuitKeys{"LowerCaseAcceptedAndEchoedInUpperCase", "zq"}),
                         [](const testing::TestParamInfo<QuitKeys>& info) {
                             return std::string(info.param.name);
                         });

TEST(MainMenuLocal, TheWholeMenuComesBackBelowAfterReading) {
    harness::Node node = SysopNode("0");
    // The blank is for the viewer's "Press any key"; at the menu it is ignored.
    Program door = StartDoor(node, "r q");
    const std::string first = Banner + Menu + "R\r\n\r\n";
    ASSERT_TRUE(door.AwaitLocal(first)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes().substr(0, first.size()), first);
    ASSERT_TRUE(door.AwaitLocal(Menu + "Q\r\n\r\n")) << Visible(door.LocalBytes());
    std::string after = door.LocalBytes().substr(first.size());
    EXPECT_NE(after.find(Menu + "Q\r\n\r\n"), std::string::npos) << Visible(after);
    EXPECT_EQ(door.Wait(), 0);
}

TEST(MainMenuLocal, WithGraphicsEveryColourChangeIsSentOnce) {
    harness::Node node = SysopNode("1");
    Program door = StartDoor(node, "Q");
    const std::string option = Yellow + "<" + LightCyan + "%" + Yellow + ">" + Cyan;
    auto optionLine = [&](char letter, const std::string& rest) {
        std::string s = option;
        s.replace(s.find('%'), 1, 1, letter);
        return s + rest + "\r\n";
    };
    const std::string shown =
        LightCyan + "Fossil installed\r\n" + White + "\x1b[2J\x1b[H" + LightCyan +
        "            Welcome to the Corvalis Door v4 for Vantor\r\n" + White +
        "                                 By Kaldoren\r\n" + "\r\n\r\n\r\n" + Cyan +
        "What would you like to do? \r\n" + "\r\n" + optionLine('R', "ead OLD Auto Message") +
        optionLine('W', "rite NEW Auto Message") + optionLine('Q', "uit to ") + "\r\n" +
        "What do you want to do " + Yellow + "<" + LightCyan + "RWQ" + Yellow + ">" + White +
        " ? " + Yellow + "Q\r\n" + "\r\n";
    ASSERT_TRUE(door.AwaitLocal(shown)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes().substr(0, shown.size()), shown) << Visible(door.LocalBytes());
    EXPECT_EQ(door.Wait(), 0);
}

TEST(MainMenuLocal, TheBbsNameIsShownInProperCase) {
    harness::Node node = SysopNode("0", "THE DEMO-BOARD bbs");
    Program door = StartDoor(node, "q");
    const std::string quitLine = "<Q>uit to The Demo-Board Bbs\r\n";
    ASSERT_TRUE(door.AwaitLocal(quitLine)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.Wait(), 0);
}

TEST(MainMenuLocal, TheMenuWaitsForAKeyUntilTheHostEndsIt) {
    harness::Node node = SysopNode("0");
    Program door(node.Options());
    ASSERT_TRUE(door.AwaitLocal(Menu)) << Visible(door.LocalBytes());
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_EQ(door.LocalBytes().substr(0, Banner.size() + Menu.size()), Banner + Menu);
}

// A door that waits for a key sleeps: through an idle stretch at the menu
// and at the editor's wait for a line's first key it spends next to no CPU
// time, where a wait that spun would spend about all of it. The bound, a
// quarter of the stretch, is far above an idle door's tick or two.
TEST(MainMenuLine, TheDoorSleepsWhileItWaitsForAKey) {
    harness::Node node;
    node.DropFiles({.port = "COM1"}).Gfiles();
    Program door(node.Options(harness::LineKind::Fd));
    const std::string rule(79, '\xC4');
    for (auto [key, prompt] :
         {std::pair<std::string, std::string>{"", "What do you want to do <RWQ> ? "},
          {"W", "for help with commands\r\n" + rule + "\r\n"}}) {
        SCOPED_TRACE(key.empty() ? "at the menu" : "in the editor");
        door.SendLine(key);
        ASSERT_TRUE(door.AwaitLine(prompt)) << Visible(door.LineBytes());
        const long before = harness::CpuTimeMs(door.Pid());
        const auto start = std::chrono::steady_clock::now();
        door.AwaitLine("(nothing more comes)", std::chrono::seconds(1));
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        const long spent = harness::CpuTimeMs(door.Pid()) - before;
        ASSERT_GE(before, 0);
        EXPECT_LT(spent, idle.count() / 4) << "CPU ms over " << idle.count() << " ms idle";
    }
}
