// The door started in a node directory with standard input and output as
// pipes: the local byte stream from the banner to the menu prompt.
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

using harness::NodeDir;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

namespace {

const std::string Menu = "What would you like to do? \r\n"
                         "\r\n"
                         "<R>ead OLD Auto Message\r\n"
                         "<W>rite NEW Auto Message\r\n"
                         "<Q>uit to \r\n"
                         "\r\n"
                         "What do you want to do <RWQ> ? ";

const std::string Banner = "Fossil installed\r\n\f"
                           "            Welcome to the Corvalis Door v4 for Vantor\r\n"
                           "                                 By Kaldoren\r\n"
                           "\r\n\r\n\r\n";

} // namespace

TEST(MainMenuLocal, BannerMenuAndAcceptedKeyOverPipes) {
    NodeDir node;
    node.Write("dorinfo1.def", harness::DorInfo("", "COM0", "JOHN", "DOE", "0"));
    node.Write("exitinfo.bbs", std::string(476, '\0'));
    node.Write("tovri4.cfg", "gfiles\\\r\n"); // no auto.msg there: R says so
    StartOptions opts;
    opts.directory = node.Path();
    opts.stdinBytes = "x1R";
    Program door(opts);
    const std::string notFound = "\r\ngfiles\\auto.msg not found!!\r\n\r\n";
    ASSERT_TRUE(door.AwaitLocal(Menu + "R\r\n\r\n" + notFound + Menu))
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes(), Banner + Menu + "R\r\n\r\n" + notFound + Menu)
        << Visible(door.LocalBytes());
}
