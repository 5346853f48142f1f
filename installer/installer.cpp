/*
 * Leads the sysop through the installation at the local console: asks until the answers are
 * confirmed, then makes the program directory, writes the files and shows how to go on. The
 * answers lie in the shared Answers, which the path functions and the file writers read too, so
 * these must not run before AskAnswers has returned true. The directory comes before the files
 * because tovri4.cfg is written into it. The closing texts are reached only when WriteInstallFiles
 * returns, since a failed write ends the program there.
 */
#include "installer/installer.h"

#include "installer/console_keys.h"
#include "installer/install_answers.h"
#include "installer/install_files.h"
#include "installer/launcher.h"
#include "installer/program_dir.h"
#include "installer/shell_quote.h"

#include "host/base/clock.h"
#include "host/base/dos_paths.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"
#include "host/base/program_file.h"
#include "host/base/text_screen.h"
#include "host/codec/letter_case.h"
#include "host/launch/launch_system.h"

#include <string>
#include <string_view>

namespace {

void Line(std::string_view text) {
    host::LocalWriteLn(text);
}

void EmptyLine() {
    host::LocalWriteLn("");
}

// Leaves the cursor behind the question, so that the answer is echoed on the same line.
void Prompt(std::string_view text) {
    host::LocalWrite(text);
}

// text + drive + ":\" + the directory in upper case, as a line.
void PathLine(std::string_view text, char drive, std::string_view dir) {
    host::LocalWrite(text);
    host::LocalWrite(drive);
    host::LocalWrite(":\\");
    Line(UpperText(dir));
}

// ReadAllowedKey takes the key without echo, so the letter is shown here. It comes back in upper
// case: a typed d is stored and shown as D.
char AskDrive(std::string_view awaited) {
    char drive = ReadAllowedKey(DriveLetters, awaited);
    host::LocalWriteLn(std::string_view(&drive, 1));
    EmptyLine();
    return drive;
}

// ReadTypedLine has already echoed the text and ended the line, so only the blank line is added.
// The result is never empty, because Enter on an empty line is ignored there.
Str255 AskDirectory(std::string_view awaited) {
    Str255 dir = ReadTypedLine(awaited);
    EmptyLine();
    return dir;
}

// Asks the four questions and shows the answers; true once confirmed.
bool AskAnswers() {
    EmptyLine();
    Line("Enter the hard drive letter where you want the Velloran program");
    Prompt("files to be located (C,D,E,F,G or H) : ");
    // Each question overwrites its own field, so after an N the values of the round before stand
    // until they are asked for again.
    Answers.ProgramDrive = AskDrive("the program drive letter");

    Prompt("What directory would you like the program files in? : ");
    Answers.ProgramDir = AskDirectory("the program directory");

    Line("What drive are your MAIN BBS directory ");
    Prompt("files located on? (C,D,E,F,G or H) : ");
    Answers.MainBbsDrive = AskDrive("the main BBS drive letter");

    Prompt("What is the name of your MAIN BBS directory? : ");
    Answers.MainBbsDir = AskDirectory("the main BBS directory");

    // Upper case is for the screen only: a directory typed as bbs shows as BBS here, while the
    // fields keep bbs and the files are named from that.
    PathLine("Your MAIN BBS directory is ", Answers.MainBbsDrive, Answers.MainBbsDir);
    PathLine("You want the TOVRI files in ", Answers.ProgramDrive, Answers.ProgramDir);
    Prompt("Is this correct? YNQ ");
    char answer = ReadAllowedKey("YNQ", "the answer Y, N or Q");
    host::LocalWriteLn(std::string_view(&answer, 1));

    // Nothing has been made or written at this point, so Q leaves the disk as it was.
    if (answer == 'Q') {
        EmptyLine();
        Line("Velloran Door Installation aborted");
        EmptyLine();
        host::Halt(0);
    }
    if (answer == 'N') {
        EmptyLine();
        Line("Let's try this again");
        // The pause gives time to read the line before the screen is cleared for the next round.
        host::Delay(2000);
        host::LocalClearScreen();
        return false;
    }
    return true;
}

void ShowClosingText() {
    char p = Answers.ProgramDrive;
    std::string_view dir = Answers.ProgramDir;
    EmptyLine();
    // Put together piece by piece because PathLine would end the line after the directory, and the
    // sentence goes on.
    host::LocalWrite("Directory ");
    host::LocalWrite(p);
    host::LocalWrite(":\\");
    host::LocalWrite(UpperText(dir));
    Line(" was created for you");
    EmptyLine();
    PathLine("The TOVRI.BAT is now written for you in ", Answers.MainBbsDrive, Answers.MainBbsDir);
    EmptyLine();
    PathLine("The TOVRI4.CFG is now written for you in ", p, dir);
    EmptyLine();
    Line("All you need to do now is copy all the files from the TOVRI4.ZIP file");
    host::LocalWrite("into ");
    host::LocalWrite(p);
    host::LocalWrite(":\\");
    host::LocalWrite(UpperText(dir));
    Line(".  Then enter your Vantor menu editor");
    Line("and perform the following: ");
    EmptyLine();
    Line("    1. Add a menu entry");
    Line("    2. Edit the new entry to include the following");
    Line("           a. PKey is : ");
    Line("           b. PData is \"TOVRI\"");
    EmptyLine();
    Line("Simple as that.. Enjoy!!");
    EmptyLine();
}

// A DOS path as the screen shows it: drive, ":\" and the directory in
// upper case.
std::string Shown(char drive, std::string_view dir) {
    return FullPath(drive, UpperText(dir));
}

// " (E: has no DOS_DRIVE_E, so E:\doors is /doors)" for a path on a
// drive whose DOS_DRIVE_X is unset, else nothing.
std::string UnsetDriveWords(const std::string& dosPath) {
    std::string note = host::UnsetDriveNote(dosPath);
    return note.empty() ? note : " (" + note + ")";
}

// A path as one word of a Windows command line.
std::string CommandWord(const std::string& path) {
    return "\"" + path + "\"";
}

// Where Windows hosts find the door, and the line they run for a caller.
void ShowProgramHostText() {
    std::string program = CurrentLauncherPaths().ProgramDir;
    std::string self = host::ProgramFile();
    // The door is looked for beside the installer: C:\inst\tovri4-install.exe gives
    // C:\inst\tovri4.exe. When the name holds no separator, npos + 1 wraps to 0 and the bare
    // tovri4.exe is left.
    std::string door = self.substr(0, self.find_last_of("/\\") + 1) + "tovri4.exe";
    Line("On this system:");
    Line("  The door's files are in " + program + ": tovri4.cfg and");
    Line("  exitinfo.bbs; each call runs in a directory of its own under run there.");
    Line("  Your BBS starts the door for each caller as a DOOR32.SYS door, with the");
    Line("  caller's socket handed over:");
    Line("    " + CommandWord(door) + " --drop <path of DOOR32.SYS> --program-dir " +
         CommandWord(program));
    Line("  A BBS that runs batch files with DORINFO1.DEF runs TOVRI.BAT instead.");
    Line("  Read next: \"Windows\" in the README.");
    EmptyLine();
}

// Where all that is on this system, and the line a host here runs.
void ShowHostText() {
    // WriteInstallFiles makes the same test and writes no tovri.sh when it holds, so the text
    // below, which names the launcher, is only for the other case.
    if (host::launch::HostsStartTheProgram()) {
        ShowProgramHostText();
        return;
    }
    char p = Answers.ProgramDrive;
    char b = Answers.MainBbsDrive;
    // Absolute, because the sysop copies these paths into a BBS setup that need not share the
    // installer's current directory.
    std::string bbs = host::AbsolutePath(host::HostPath(FullPath(b, Answers.MainBbsDir)));
    std::string program = CurrentLauncherPaths().ProgramDir;
    std::string launcher = host::AbsolutePath(host::HostPath(LauncherName()));
    Line("On this system:");
    // The name is shown in upper case, but the drive note is made from the directory as typed, as
    // the host path is.
    Line("  " + Shown(b, Answers.MainBbsDir) + " is " + bbs +
         UnsetDriveWords(FullPath(b, Answers.MainBbsDir)));
    Line("  " + Shown(p, Answers.ProgramDir) + " is " + program +
         UnsetDriveWords(FullPath(p, Answers.ProgramDir)));
    Line("  The door's files are in " + program + ": tovri4.cfg,");
    Line("  exitinfo.bbs, and the program tovri4 unless it is on the PATH.");
    Line("  The launcher is " + launcher + "; your BBS runs, for each caller:");
    // A path such as /bbs/tovri.sh is shown bare, while /my bbs/tovri.sh gets quotes, so the line
    // can be pasted into a shell either way.
    Line("    " + ShellWord(launcher) + " 1 2 USERNUMBER DROPDIR stdio");
    Line("  USERNUMBER is the caller's number (- takes it from the drop file),");
    Line("  DROPDIR the directory that holds the drop file your BBS wrote for the");
    Line("  call (DORINFO1.DEF, DOOR32.SYS or DOOR.SYS), and stdio puts the");
    Line("  caller's line on the door's standard input and output, as a BBS that");
    Line("  runs doors on the caller's pty gives it (for a socket see \"Hosts\").");
    Line("  With --check before the 1, it checks the node as a call finds it.");
    Line("  Read next: \"Quick start\" and \"Hosts\" in the README.");
    EmptyLine();
}

} // namespace

void RunInstaller() {
    host::OpenLocalOutput();
    Line("Velloran for Vantor Installation program");
    Line("by Kaldoren");
    EmptyLine();
    // Goes round once for each N. Q and the end of standard input end the program inside the call,
    // so leaving the loop means Y.
    while (!AskAnswers()) {
    }
    EmptyLine();
    PathLine("Files will be placed in ", Answers.ProgramDrive, Answers.ProgramDir);
    PathLine("Batch file will be written in your MAIN BBS Directory ", Answers.MainBbsDrive,
             Answers.MainBbsDir);
    // A failure is only reported on screen. If the directory is really missing, the write of
    // tovri4.cfg in the next call ends the run.
    CreateProgramDir(Answers.ProgramDir);
    WriteInstallFiles();
    ShowClosingText();
    ShowHostText();
    // The function is declared [[noreturn]], so it has to end the program here and not run off its
    // end.
    host::Halt(0);
}
