// The installation dialogue and the files it writes.
#pragma once

[[noreturn]] void RunInstaller();
