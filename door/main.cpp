// tovri4: the auto-message door.
#include "door/door_flags.h"
#include "door/main_menu.h"
#include "doorkit/kit_start.h"
#include "host/base/host_start.h"
#include "host/line/line_binding.h"
#include "launcher/launch_call.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // The launcher mode starts the door itself, in a run directory of the
    // call's: nothing of the door's own starts here.
    if (std::vector<std::string_view> args(argv, argv + argc); LauncherModeAsked(args)) {
        RunLauncherMode(args);
    }
    // The descriptors the line is bound to, before any of the door's own.
    host::HoldBoundDescriptors();
    if (argc > 1) {
        if (auto code = AnswerFlag(argv[1])) {
            return *code;
        }
    }
    // A line bound to stdio takes standard input and output for the caller.
    host::StartHost(host::StdioLineBound());
    KitStart();
    MainBlock();
}
