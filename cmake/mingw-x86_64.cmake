# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, which the C++ runtime's threads need). Programs are linked
# statically: nothing but Windows' own DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOVRI_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
