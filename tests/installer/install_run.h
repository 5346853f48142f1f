// What the installer tests share: a node with drives C and D mapped to
// directories in it, the installer run over pipes, and the dialogue texts.
#pragma once

#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace install_test {

// A node whose drives C and D are its directories c and d.
struct Drives {
    harness::Node node;
    Drives() { node.Drive('C', "c").Drive('D', "d"); }
    std::string C() const { return node / "c"; }
    std::map<std::string, std::string> Env() const { return node.Env(); }
};

// The installer's run with `keys` on standard input, which then ends.
struct InstallRun {
    int code = -1;
    std::string screen;
    std::string errors;
};

inline InstallRun RunInstaller(const Drives& drives, const std::string& keys,
                               const std::map<std::string, std::string>& moreEnv = {},
                               const std::vector<std::string>& args = {}) {
    harness::StartOptions opts;
    opts.program = TOVRI_INSTALL_PATH;
    opts.args = args;
    opts.directory = drives.node.Path();
    opts.env = drives.Env();
    for (const auto& [name, value] : moreEnv) {
        opts.env[name] = value; // "" leaves a drive unset, as MappedDrive takes it
    }
    opts.stdinBytes = keys;
    opts.closeStdin = true;
    harness::Program installer(opts);
    InstallRun run;
    run.code = installer.Wait(std::chrono::seconds(20));
    run.screen = installer.LocalBytes();
    run.errors = installer.ErrorBytes();
    return run;
}

inline const std::string Header = "Velloran for Vantor Installation program\r\n"
                                  "by Kaldoren\r\n"
                                  "\r\n";

// One round of the four questions and the confirmation, as the screen shows
// it: the typed directories echoed as `programEcho` and `bbsEcho`, shown in
// upper case as `programShown` and `bbsShown`.
inline std::string Questions(char programDrive, const std::string& programEcho,
                             const std::string& programShown, char bbsDrive,
                             const std::string& bbsEcho, const std::string& bbsShown, char answer) {
    return std::string("\r\n"
                       "Enter the hard drive letter where you want the Velloran program\r\n"
                       "files to be located (C,D,E,F,G or H) : ") +
           programDrive + "\r\n\r\n" +
           "What directory would you like the program files in? : " + programEcho + "\r\n\r\n" +
           "What drive are your MAIN BBS directory \r\n"
           "files located on? (C,D,E,F,G or H) : " +
           bbsDrive + "\r\n\r\n" + "What is the name of your MAIN BBS directory? : " + bbsEcho +
           "\r\n\r\n" + "Your MAIN BBS directory is " + bbsDrive + ":\\" + bbsShown + "\r\n" +
           "You want the TOVRI files in " + programDrive + ":\\" + programShown + "\r\n" +
           "Is this correct? YNQ " + answer + "\r\n";
}

inline const std::string TryAgain = "\r\nLet's try this again\r\n";

// The example's rest after Y: program D:\doors\msg, main BBS C:\bbs.
// Built by appending: for a sum of strings that starts from a temporary,
// GCC 12 warns of an overflow that is none when building for 32-bit ARM.
inline std::string ExampleAfterYes(bool created) {
    std::string text = "\r\n"
                       "Files will be placed in D:\\DOORS\\MSG\r\n"
                       "Batch file will be written in your MAIN BBS Directory C:\\BBS\r\n"
                       "\r\n"
                       "Creating D:\\doors\\msg\r\n";
    text +=
        created ? "New directory doors\\msg created\r\n" : "Cannot create directory doors\\msg\r\n";
    text += "\r\n"
            "Directory D:\\DOORS\\MSG was created for you\r\n"
            "\r\n"
            "The TOVRI.BAT is now written for you in C:\\BBS\r\n"
            "\r\n"
            "The TOVRI4.CFG is now written for you in D:\\DOORS\\MSG\r\n"
            "\r\n"
            "All you need to do now is copy all the files from the TOVRI4.ZIP file\r\n"
            "into D:\\DOORS\\MSG.  Then enter your Vantor menu editor\r\n"
            "and perform the following: \r\n"
            "\r\n"
            "    1. Add a menu entry\r\n"
            "    2. Edit the new entry to include the following\r\n"
            "           a. PKey is : \r\n"
            "           b. PData is \"TOVRI\"\r\n"
            "\r\n"
            "Simple as that.. Enjoy!!\r\n"
            "\r\n";
    return text;
}

// What follows the closing text: the installation's host paths and the
// line a host runs, for the main BBS directory and the program directory
// at `bbs` and `program` on this system.
inline std::string HostText(const std::string& bbs, const std::string& program,
                            const std::string& bbsShown = "C:\\BBS",
                            const std::string& programShown = "D:\\DOORS\\MSG") {
    return "On this system:\r\n"
           "  " +
           bbsShown + " is " + bbs +
           "\r\n"
           "  " +
           programShown + " is " + program +
           "\r\n"
           "  The door's files are in " +
           program +
           ": tovri4.cfg,\r\n"
           "  exitinfo.bbs, and the program tovri4 unless it is on the PATH.\r\n"
           "  The launcher is " +
           bbs +
           "/tovri.sh; your BBS runs, for each caller:\r\n"
           "    " +
           bbs +
           "/tovri.sh 1 2 USERNUMBER DROPDIR stdio\r\n"
           "  USERNUMBER is the caller's number (- takes it from the drop file),\r\n"
           "  DROPDIR the directory that holds the drop file your BBS wrote for the\r\n"
           "  call (DORINFO1.DEF, DOOR32.SYS or DOOR.SYS), and stdio puts the\r\n"
           "  caller's line on the door's standard input and output, as a BBS that\r\n"
           "  runs doors on the caller's pty gives it (for a socket see \"Hosts\").\r\n"
           "  With --check before the 1, it checks the node as a call finds it.\r\n"
           "  Read next: \"Quick start\" and \"Hosts\" in the README.\r\n"
           "\r\n";
}

// The example's host text where the node is `node`.
inline std::string ExampleHostText(const std::string& node) {
    return HostText(node + "/c/bbs", node + "/d/doors/msg");
}

// The EXITINFO.BBS the installer places: one record of zeros.
inline const std::string PlacedExitInfo(476, '\0');

inline const std::string ExampleKeys = "ddoors\\msg\rcbbs\ry";

inline const std::string ExampleBatch = "@echo off\r\n"
                                        "echo %3 >> D:\\doors\\msg\\usernum.tvr\r\n"
                                        "copy dorinfo1.def D:\\doors\\msg\r\n"
                                        "D:\r\n"
                                        "cd \\doors\\msg\r\n"
                                        "tovri4\r\n"
                                        "del usernum.tvr\r\n"
                                        "call clear\r\n"
                                        "cd \\bbs\r\n"
                                        "exit\r\n";

inline const std::string ExampleConfig = "C:\\bbs\\gfiles\\\r\n";

inline bool Runnable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
}

// The example installed the README's way: TOVRI.BAT and tovri.sh in the main
// BBS directory c/bbs (with its gfiles directory), tovri4.cfg in the program
// directory d/doors/msg, `door` copied in there as tovri4, and beside it the
// EXITINFO.BBS for hosts that write none: `exitInfo`, or the one the
// installer placed.
struct ExampleBoard {
    Drives drives;
    std::string bbs = drives.node / "c/bbs";
    std::string program = drives.node / "d/doors/msg";
    std::string launcher = bbs + "/tovri.sh";

    ExampleBoard(const std::string& door, const std::optional<std::string>& exitInfo) {
        drives.node.MakeDir("c/bbs/gfiles");
        drives.node.MakeDir("d/doors");
        InstallRun run = RunInstaller(drives, ExampleKeys);
        EXPECT_EQ(run.code, 0) << run.errors;
        std::filesystem::copy_file(door, program + "/tovri4");
        std::filesystem::permissions(program + "/tovri4", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        if (exitInfo) {
            drives.node.Write("d/doors/msg/exitinfo.bbs", *exitInfo);
        }
    }
    // What is left of the calls in the program directory: the lock of run/
    // alone once all are gone.
    std::string Runs() const { return drives.node.List("d/doors/msg/run"); }
};

} // namespace install_test
