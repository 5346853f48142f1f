// Runs editor routines inside the test process in local mode: keys go to
// the door's standard input through a pipe, and the local copy that the
// door writes to standard output is captured.
#pragma once

#include "door/auto_msg.h"
#include "door/editor.h"
#include "door/editor_buffer.h"
#include "door/editor_enter_line.h"
#include "door/testing.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/kit_start.h"
#include "host/base/local_keyboard.h"
#include "tests/harness/in_vain_watch.h"
#include "tests/harness/std_capture.h"

#include <string>
#include <string_view>

namespace editor_test {

// Resets the editor's and the I/O layer's state for a test in local mode,
// with no graphics; the keys typed come from a fresh pipe.
class LocalSession {
  public:
    LocalSession() {
        KitStartValues(); // a local caller without graphics
        MsgDisplayStartValues();
        StartNewMessage();
        StartPass();
    }

    void Keys(std::string_view bytes) { keys_.Type(bytes); }

    // Runs `work` and returns the local copy it wrote. Standard output is
    // the test's own again before any check reports. A routine left
    // waiting for a key after every key typed has been read ends the test
    // at once (harness/in_vain_watch.h).
    template <typename Work> std::string Run(Work&& work) {
        harness::CapturedStdout local;
        {
            harness::InVainWatch watch(keys_, local);
            work();
        }
        local.Restore();
        return local.Take();
    }

    bool KeysLeft() { return host::LocalKeyAvailable(); }

  private:
    harness::PipedStdin keys_;
};

} // namespace editor_test
