// The door's main block and main menu.
#pragma once

// Start-up after the I/O layer's, then the menu until Q; never returns.
[[noreturn]] void MainBlock();
