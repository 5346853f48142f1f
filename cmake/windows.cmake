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

add_subdirectory(host/codec)

# The rooms above the host are platform-free: they compile for Windows as
# they are.
file(GLOB TOVRI_PLATFORM_FREE_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/doorkit/*.cpp ${PROJECT_SOURCE_DIR}/door/*.cpp)
list(REMOVE_ITEM TOVRI_PLATFORM_FREE_SOURCES ${PROJECT_SOURCE_DIR}/door/main.cpp)
add_library(platform_free_rooms OBJECT ${TOVRI_PLATFORM_FREE_SOURCES})
target_include_directories(platform_free_rooms PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(platform_free_rooms PRIVATE TOVRI_VERSION="${PROJECT_VERSION}")

if(TOVRI_TESTS)
  # GoogleTest from the sources Debian's libgtest-dev ships.
  set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
