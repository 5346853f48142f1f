// The FOSSIL functions on a port bound to a socketpair, in process.
#include "doorkit/caller_info.h"
#include "doorkit/door_output.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/kit_start.h"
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
    for (int i = 0; i < 100 && !RemoteKeyReady(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(FossilReceive(), 'k');
    DoorSendChar('\xff');
    EXPECT_TRUE(OutputEmpty()); // the status poll sends it
    EXPECT_EQ(line.Take(), "\xff");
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

TEST_F(Fossil, BufferedSendingQueuesWithoutWaiting) {
    SocketLine line;
    DoorState.OutBuffered = true;
    ASSERT_TRUE(FossilCheck());
    for (char c : std::string("hello")) {
        DoorSendChar(c);
    }
    EXPECT_EQ(line.Take(100), ""); // queued together ...
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(line.Take(), "hello"); // ... and gone together at the next status poll
}

} // namespace
