// The FOSSIL functions on a port bound to a socketpair, in process.
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"
#include "doorkit/fossil.h"
#include "doorkit/kit_start.h"
#include "host/base/waiting.h"
#include "tests/doorkit/key_test_support.h"
#include "tests/harness/socket_line.h"

#include <gtest/gtest.h>

#include <thread>

using harness::SocketLine;

namespace {

class Fossil : public ::testing::Test {
  protected:
    void SetUp() override {
        KitStartValues();
        CallerInfo.LocalMode = false;
    }
    void TearDown() override { KitStartValues(); }
};

TEST_F(Fossil, ThePortComesFromTheCallerRecord) {
    SocketLine line(2);
    CallerInfo.ComPort = 2;
    EXPECT_TRUE(FossilCheck());
    EXPECT_TRUE(DoorState.FossilPresent);
    EXPECT_TRUE(CarrierPresent());
    EXPECT_TRUE(OutputEmpty());
    EXPECT_FALSE(RemoteKeyReady());
    line.Send("k");
    while (!RemoteKeyReady()) {
        host::WaitForEvents(host::WaitLine, 1000); // where bytes that come are taken
    }
    EXPECT_EQ(FossilReceive(), 'k');
    DoorSendChar('\xff');
    EXPECT_EQ(line.Take(100), ""); // gathered ...
    harness::WriteOut();
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(line.Take(), "\xff"); // ... and written out at the next wait
    FossilDeinit();
    FossilDeinit();
    EXPECT_FALSE(DoorState.FossilPresent);
}

TEST_F(Fossil, OffDoesNotAnswer) {
    harness::UnbindAll();
    harness::Bind(0, "off");
    EXPECT_FALSE(FossilCheck());
    EXPECT_FALSE(DoorState.FossilPresent);
    harness::UnbindAll();
}

// Bytes sent gather in the driver and go out together at the next wait,
// OUTBUFF set or not.
TEST_F(Fossil, SentBytesGoOutTogetherAtTheNextWait) {
    for (bool buffered : {false, true}) {
        SocketLine line;
        DoorState.OutBuffered = buffered;
        ASSERT_TRUE(FossilCheck());
        for (char c : std::string("hello")) {
            DoorSendChar(c);
        }
        EXPECT_TRUE(OutputEmpty());
        EXPECT_EQ(line.Take(100), ""); // gathered ...
        harness::WriteOut();
        EXPECT_EQ(line.Take(), "hello"); // ... and gone together
    }
}

// A caller slower than the door: with OUTBUFF unset, a byte waits until
// what the last write-out left has gone; with OUTBUFF=ON it is queued.
class SlowCaller : public keytest::RemoteCall {};

TEST_F(SlowCaller, UnbufferedBytesWaitForWhatWasWrittenOutBefore) {
    for (bool buffered : {true, false}) {
        SocketLine slow;
        int small = 4096;
        setsockopt(slow.DoorEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ASSERT_TRUE(FossilCheck());
        DoorState.OutBuffered = buffered;
        std::size_t sent = 0;
        while (OutputEmpty()) { // until a write-out leaves bytes behind
            DoorSendChar('x');
            harness::WriteOut();
            ++sent;
            ASSERT_LT(sent, 1000000u);
        }
        std::string got;
        std::thread caller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            got = slow.TakeCount(sent + 1);
        });
        DoorSendChar('y');
        EXPECT_EQ(OutputEmpty(), !buffered) << (buffered ? "queued behind" : "waited");
        harness::WriteOut();
        while (!OutputEmpty()) {
            host::WaitForEvents(0, 1000);
        }
        caller.join();
        EXPECT_EQ(got, std::string(sent, 'x') + "y");
    }
}

} // namespace
