/*
 * Runs a call from start-up to its end. MainBlock opens the local output, loads the caller's
 * record, asks the driver whether it answers and then hands over to a menu loop, which calls the
 * reader or the editor until Q. The record has to be loaded before the menu, which takes the
 * board's name from it.
 */
#include "door/main_menu.h"

#include "door/auto_msg_read.h"
#include "door/door_end.h"
#include "door/editor.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_input_line.h"
#include "doorkit/door_output.h"
#include "doorkit/drop_file.h"
#include "doorkit/fossil.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"

namespace {

char MenuChoice = ' ';

void ShowBanner() {
    SayLn(LightCyan, "            Welcome to the Corvalis Door v4 for Vantor");
    SayLn(White, "                                 By Kaldoren");
    DoorNewLine();
    DoorNewLine();
    DoorNewLine();
}

void OptionLine(OutputBurst& menu, char letter, std::string_view rest) {
    Say(menu, Yellow, "<");
    Say(menu, LightCyan, std::string_view(&letter, 1));
    Say(menu, Yellow, ">");
    SayLn(menu, Cyan, rest);
}

// The menu up to its prompt, as one burst.
void ShowMenu(const Str255& bbsName) {
    OutputBurst menu;
    SayLn(menu, Cyan, "What would you like to do? ");
    menu.NewLine();
    OptionLine(menu, 'R', "ead OLD Auto Message");
    OptionLine(menu, 'W', "rite NEW Auto Message");
    OptionLine(menu, 'Q', Str255("uit to ") + bbsName);
    menu.NewLine();
    Say(menu, Cyan, "What do you want to do ");
    Say(menu, Yellow, "<");
    Say(menu, LightCyan, "RWQ");
    Say(menu, Yellow, ">");
    Say(menu, White, " ? ");
    menu.Send();
}

void MainMenu() {
    do {
        Str255 bbsName = ProperCase(CallerInfo.BbsName);
        ShowMenu(bbsName);
        // AskKey comes back only with R, W or Q in upper case, so the tests below need no branch
        // for other keys: what is neither W nor R is Q, which ends the loop.
        AskKey(MenuChoice, "RWQ");
        DoorNewLine();
        if (MenuChoice == 'W') {
            Say(Cyan, "You may now write a new auto-msg for ");
            SayLn(LightCyan, bbsName);
            WriteAutoMessage();
        } else if (MenuChoice == 'R') {
            ReadAutoMessage();
        }
    } while (MenuChoice != 'Q');
}

} // namespace

void MainBlock() {
    host::OpenLocalOutput();
    InstallExitReport();
    CallerInfo.Node = '1';
    LoadDropFile(CallerInfo.Node, "");
    // MainBlock is declared noreturn, so EndDoor must not come back, here or at the end. If it did
    // here, the menu would open without a driver.
    if (!FossilCheck()) {
        EndDoor();
    }
    SayLn(LightCyan, "Fossil installed");
    DoorClearScreen();
    ShowBanner();
    MainMenu();
    EndDoor();
}
