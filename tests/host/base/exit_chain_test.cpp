// The chain of exit procedures: every termination runs all of them, the last
// installed first; each sees the exit code and the error location.
#include "host/base/exit_chain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>

using host::ExitProc;
using host::ExitProcedure;

namespace {

// What the procedures saw, written at once to standard error so the death
// test can read it after the process has ended.
void Note(const std::string& s) {
    ssize_t ignored = write(STDERR_FILENO, s.data(), s.size());
    (void)ignored;
}

std::string Seen(const char* name) {
    std::string s = std::string(name) + "(" + std::to_string(host::ExitCode());
    if (host::ErrorAddrSet()) {
        host::ErrorLocation at = host::ErrorAddr();
        s += " at " + std::to_string(at.Segment) + ":" + std::to_string(at.Offset);
    }
    return s + ")";
}

// Each procedure hands over to the one that was current when it was
// installed, the way the door's own procedures do.
ExitProcedure savedByA = nullptr;
ExitProcedure savedByB = nullptr;
ExitProcedure savedByC = nullptr;

void ProcA() {
    ExitProc = savedByA;
    Note(Seen("A"));
}
void ProcB() {
    ExitProc = savedByB;
    Note(Seen("B"));
}
void ProcC() {
    ExitProc = savedByC;
    Note(Seen("C"));
}

// Standard error of the death test, whole, against an ECMAScript regular
// expression: the framework's own expressions are not the same on every
// platform (on Windows they take no bracket expressions).
struct WholeError {
    using is_gtest_matcher = void;
    explicit WholeError(std::string p) : pattern(std::move(p)), re(pattern) {}
    bool MatchAndExplain(const std::string& s, std::ostream*) const {
        return std::regex_match(s, re);
    }
    void DescribeTo(std::ostream* os) const { *os << "is wholly " << pattern; }
    void DescribeNegationTo(std::ostream* os) const { *os << "is not wholly " << pattern; }
    std::string pattern;
    std::regex re;
};

void Install(ExitProcedure proc, ExitProcedure& saved) {
    saved = ExitProc;
    ExitProc = proc;
}

void InstallABC() {
    Install(ProcA, savedByA);
    Install(ProcB, savedByB);
    Install(ProcC, savedByC);
}

// A procedure that clears the error location, as the door's exit report does.
ExitProcedure savedByClearer = nullptr;
void Clearer() {
    ExitProc = savedByClearer;
    Note(Seen("Clear"));
    host::ClearErrorAddr();
}

// Procedures that end the process again while the chain runs.
ExitProcedure savedByHalter = nullptr;
void Halter() {
    ExitProc = savedByHalter;
    Note("H1");
    host::Halt(9);
    Note("never");
}

ExitProcedure savedByFailer = nullptr;
void Failer() {
    ExitProc = savedByFailer;
    Note("F1");
    host::RunError(101, host::RunOp::Write, "report", std::source_location::current());
    Note("never");
}

// Ends itself without handing over: the chain goes on with what is current,
// which is nothing.
void HalterWithoutHandOver() {
    Note("X");
    host::Halt(4);
}

} // namespace

TEST(ExitChainDeathTest, AllProceduresRunLastInstalledFirst) {
    EXPECT_EXIT(
        {
            InstallABC();
            host::Halt(3);
        },
        testing::ExitedWithCode(3), "^C\\(3\\)B\\(3\\)A\\(3\\)$");
}

TEST(ExitChainDeathTest, HaltClearsNoCodeAndLeavesNoReport) {
    EXPECT_EXIT(host::Halt(0), testing::ExitedWithCode(0), "^$");
}

TEST(ExitChainDeathTest, RunErrorGivesTheDosNumberAndItsLocation) {
    // Uncleared, the error gets the platform's one-line report after the chain.
    EXPECT_EXIT(
        {
            InstallABC();
            host::RunError(2, host::RunOp::Open, "auto.msg");
        },
        testing::ExitedWithCode(2),
        WholeError("C\\(2 at 1:[0-9]+\\)B\\(2 at 1:[0-9]+\\)A\\(2 at 1:[0-9]+\\)"
                   "Runtime error 2 at 1:[0-9]+: auto.msg\n"));
}

constexpr unsigned RenameLine = __LINE__ + 2;
[[noreturn]] void FailRename() {
    host::RunError(5, host::RunOp::Rename, "x");
}

TEST(ExitChainDeathTest, TheLocationNamesTheOperationAndTheCallSite) {
    const std::string at = "7:" + std::to_string(RenameLine);
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            FailRename();
        },
        testing::ExitedWithCode(5), "^A\\(5 at " + at + "\\)Runtime error 5 at " + at + ": x\n$");
}

TEST(ExitChainDeathTest, AClearedLocationStopsThePlatformReport) {
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            Install(Clearer, savedByClearer);
            host::RunError(3, host::RunOp::Create, "x");
        },
        testing::ExitedWithCode(3), WholeError("Clear\\(3 at 2:[0-9]+\\)A\\(3\\)"));
}

TEST(ExitChainDeathTest, HaltInsideAProcedureEndsItAndTheChainGoesOn) {
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            Install(Halter, savedByHalter);
            Install(ProcC, savedByC);
            host::Halt(1);
        },
        testing::ExitedWithCode(9), "^C\\(1\\)H1A\\(9\\)$");
}

TEST(ExitChainDeathTest, RunErrorInsideAProcedureIsSeenByTheRest) {
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            Install(Failer, savedByFailer);
            host::Halt(0);
        },
        testing::ExitedWithCode(101),
        WholeError("F1A\\(101 at 4:[0-9]+\\)Runtime error 101 at 4:[0-9]+: report\n"));
}

TEST(ExitChainDeathTest, ARunErrorClearedLaterInTheChainIsNotReported) {
    EXPECT_EXIT(
        {
            Install(Clearer, savedByClearer);
            Install(Failer, savedByFailer);
            host::Halt(0);
        },
        testing::ExitedWithCode(101), WholeError("F1Clear\\(101 at 4:[0-9]+\\)"));
}

TEST(ExitChainDeathTest, HaltInsideAProcedureClearsAnEarlierRunError) {
    EXPECT_EXIT(
        {
            Install(Halter, savedByHalter);
            host::RunError(2, host::RunOp::Open, "x");
        },
        testing::ExitedWithCode(9), "^H1$");
}

TEST(ExitChainDeathTest, WhatIsCurrentAfterAProcedureDecidesTheRest) {
    // One that neither hands over nor returns leaves the chain empty.
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            ExitProc = HalterWithoutHandOver;
            host::Halt(1);
        },
        testing::ExitedWithCode(4), "^X$");
}

TEST(ExitChainDeathTest, TheProcessStatusIsTheLowByteOfTheCode) {
    EXPECT_EXIT(
        {
            Install(ProcA, savedByA);
            host::Halt(258);
        },
        testing::ExitedWithCode(2), "^A\\(258\\)$");
}
