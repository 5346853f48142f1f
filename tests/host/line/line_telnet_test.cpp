// telnet:N in process: the door's offers, commands and negotiation taken
// out of the input, line ends from the client, 255 doubled on output.
#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/socket_line.h"

#include <gtest/gtest.h>

#include <string>

using namespace host;
using harness::SocketLine;

namespace {

const std::string Iac = "\xff";
const std::string Will = "\xff\xfb", Wont = "\xff\xfc", Do = "\xff\xfd", Dont = "\xff\xfe";
const char Binary = 0, Echo = 1, Sga = 3, Naws = 31, TermType = 24;

std::string B(char c) {
    return std::string(1, c);
}

const std::string Offers = Will + B(Echo) + Will + B(Sga) + Will + B(Binary) + Do + B(Binary);

// The data bytes received until `count` have come (or two seconds passed),
// and any that follow at once.
std::string Receive(std::uint8_t port, std::size_t count) {
    std::string got;
    for (int i = 0; i < 40 && got.size() < count; ++i) {
        while (LineStatus(port) & LineDataReady) {
            got += static_cast<char>(LineReceive(port));
        }
        if (got.size() < count) {
            WaitForEvents(WaitLine, 50);
        }
    }
    while (LineStatus(port) & LineDataReady) {
        got += static_cast<char>(LineReceive(port));
    }
    return got;
}

class LineTelnet : public ::testing::Test {
  protected:
    SocketLine line{0, "telnet"};
    void SetUp() override { ASSERT_TRUE(LineInitialize(0)); }
};

TEST_F(LineTelnet, TheDoorOffersEchoAndSgaAndAsksForBinary) {
    EXPECT_EQ(line.Take(), Offers);
    EXPECT_TRUE(LineStatus(0) & LineCarrier);
    EXPECT_TRUE(LineStatus(0) & LineOutputEmpty);
}

TEST_F(LineTelnet, NegotiationAndCommandsNeverReachTheInput) {
    line.Take();
    // Answers to the offers, an option the door refuses, a subnegotiation,
    // are-you-there and interrupt, and an escaped data byte 255.
    line.Send("a" + Do + B(Echo) + Do + B(Sga) + "b" + Do + B(Binary) + Will + B(Binary) + Will +
              B(Naws) + std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9) + "c" + "\xff\xf6" +
              "\xff\xf4" + "d" + Iac + Iac + "e\x80\xfe");
    EXPECT_EQ(Receive(0, 8), "abcd\xff"
                             "e\x80\xfe");
    // The refused option is answered; the accepted ones need no answer.
    EXPECT_EQ(line.Take(), Dont + B(Naws));
}

TEST_F(LineTelnet, RefusalsOfTheOffersAreTakenQuietly) {
    line.Take();
    line.Send(Dont + B(Echo) + Dont + B(Sga) + Wont + B(Binary) + Will + B(TermType) + "k");
    EXPECT_EQ(Receive(0, 1), "k");
    // Refusals of the door's own requests need no answer.
    EXPECT_EQ(line.Take(), Dont + B(TermType));
}

TEST_F(LineTelnet, ClientLineEndsArriveAsOneCr) {
    line.Take();
    line.Send(std::string("1\r\0002\r\n3\r4\r\r\n5\n", 14));
    EXPECT_EQ(Receive(0, 11), "1\r2\r3\r4\r\r5\n");
    // A line end split between two reads.
    line.Send("6\r");
    EXPECT_EQ(Receive(0, 2), "6\r");
    line.Send(std::string("\0007", 2));
    EXPECT_EQ(Receive(0, 1), "7");
}

// Subnegotiations are dropped to their IAC SE, also across reads and with
// an escaped 255 inside; a command inside one ends it and is answered. The
// start of compression (COMPRESS2, never agreed) changes nothing after it.
TEST_F(LineTelnet, SubnegotiationsAreDroppedWholeAcrossReads) {
    const std::string Sb = "\xff\xfa", Se = "\xff\xf0";
    line.Take();
    line.Send("a" + Iac);
    EXPECT_EQ(Receive(0, 1), "a");
    line.Send("\xfa" + B(Naws) + "bb" + Iac + Iac + "cc" + Iac +
              "\xf0"
              "d" +
              Sb + "\x56" + Se + "e" + Sb + B(TermType) + "zz" + Will + B(Naws) + "f");
    EXPECT_EQ(Receive(0, 3), "def");
    EXPECT_EQ(line.Take(), Dont + B(Naws));
}

TEST_F(LineTelnet, AByte255GoesOutDoubledAndNothingElseChanges) {
    line.Take();
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    harness::Transmit(0, all);
    std::string expected = all.substr(0, 255) + "\xff\xff";
    EXPECT_EQ(line.TakeCount(expected.size()), expected);
}

} // namespace
