// tovri4: the auto-message door.
#include "door/door_flags.h"
#include "door/main_menu.h"
#include "doorkit/kit_start.h"
#include "host/base/host_start.h"
#include "host/line/line_binding.h"

int main(int argc, char** argv) {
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
