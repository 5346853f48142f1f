// A node with the drop file's name and the clock standing, for the tests of
// EXITINFO.BBS converted between its layouts.
#pragma once

#include "doorkit/caller_info.h"
#include "doorkit/kit_start.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>
#include <string>

class ExitInfo : public ::testing::Test {
  protected:
    void SetUp() override { KitStartValues(); }
    harness::FakeClock clock{harness::Reading(2025, 3, 4, 2, 14, 5, 9)};
    harness::NodeDir node;
    std::string name = node / "exitinfo.bbs";
};
