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

void OptionLine(char letter, std::string_view rest) {
    Say(Yellow, "<");
    Say(LightCyan, std::string_view(&letter, 1));
    Say(Yellow, ">");
    SayLn(Cyan, rest);
}

void MainMenu() {
    do {
        SayLn(Cyan, "What would you like to do? ");
        DoorNewLine();
        OptionLine('R', "ead OLD Auto Message");
        OptionLine('W', "rite NEW Auto Message");
        Str255 bbsName = ProperCase(CallerInfo.BbsName);
        OptionLine('Q', Str255("uit to ") + bbsName);
        DoorNewLine();
        Say(Cyan, "What do you want to do ");
        Say(Yellow, "<");
        Say(LightCyan, "RWQ");
        Say(Yellow, ">");
        Say(White, " ? ");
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
    if (!FossilCheck()) {
        EndDoor();
    }
    SayLn(LightCyan, "Fossil installed");
    DoorClearScreen();
    ShowBanner();
    MainMenu();
    EndDoor();
}
