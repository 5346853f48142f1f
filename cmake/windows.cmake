# The Windows programs, cross-built with mingw-w64 (`make windows`, with
# cmake/mingw-x86_64.cmake or cmake/mingw-i686.cmake as the toolchain).
# Their tests run under wine, in a prefix of the build tree's own.

# libtelnet as Debian ships its source (tools/libtelnet_source.sh unpacks
# it): one C file, built for the target. mingw's stdlib.h spells `environ`
# as a macro, which would rename a member of libtelnet's event; its old
# POSIX names are not used.
set(TOVRI_LIBTELNET_SOURCE "" CACHE PATH "libtelnet's unpacked source package")
if(NOT EXISTS ${TOVRI_LIBTELNET_SOURCE}/libtelnet.c)
  message(FATAL_ERROR "TOVRI_LIBTELNET_SOURCE names no libtelnet source (tools/libtelnet_source.sh)")
endif()
add_library(telnet STATIC ${TOVRI_LIBTELNET_SOURCE}/libtelnet.c)
target_include_directories(telnet SYSTEM PUBLIC ${TOVRI_LIBTELNET_SOURCE})
target_compile_definitions(telnet PUBLIC NO_OLDNAMES)
target_compile_options(telnet PRIVATE -w)

# wine runs the programs of the tests, in a prefix of the build tree's own
# (tools/wine.sh).
set(TOVRI_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${PROJECT_SOURCE_DIR}/tools/wine.sh ${TOVRI_WINEPREFIX} wine)

# The windows.h of the host's Windows folders: no winsock.h of its own (the
# files that use sockets take winsock2.h), no min and max macros.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# The telnet protocol, as host/line links it on every platform.
function(tovri_link_telnet target)
  target_link_libraries(${target} PRIVATE telnet)
endfunction()

# The programs, on the host with its windows/ folders.
add_subdirectory(host)
target_link_libraries(host_base PUBLIC ws2_32)
add_subdirectory(doorkit)
add_subdirectory(launcher)
add_subdirectory(door)
add_subdirectory(installer)
# --help names the README as it goes beside the programs on Windows.
foreach(target door installer)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  list(FILTER definitions EXCLUDE REGEX "^TOVRI_README=")
  list(APPEND definitions "TOVRI_README=\"README.md beside tovri4.exe\"")
  set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${definitions}")
endforeach()

# The programs and their documents installed as on Linux, which
# tools/dist.sh packs as the windows-x64 archive (make dist).
include(${CMAKE_CURRENT_LIST_DIR}/install_files.cmake)

if(TOVRI_TESTS)
  # GoogleTest from the sources Debian's libgtest-dev ships.
  # It is built without optimisation across files, which mingw's linker
  # plugin does not take with its symbol visibility.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
