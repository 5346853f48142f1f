# How the door is linked. A door is started for every call: linked
# statically (position-independent, so it is still placed at random, where
# the C library offers that start; at a fixed place on 32-bit ARM), it
# maps no shared library and loads none, and its resident memory is the
# pages it touches. Where the tools cannot link so, the C library stays
# shared and the C++ runtime is linked in. Sanitizer and fuzzing builds
# bring their own runtimes.
#
# Sets TOVRI_DOOR_LINK_OPTIONS, the door's link options; offers
# tovri_link_telnet(target) and tovri_preloadable_door(variable).

include(CheckCXXSourceCompiles)

# The C++ runtime linked in, the C library shared.
set(TOVRI_SHARED_LIBC_LINK_OPTIONS -static-libstdc++ -static-libgcc)

set(TOVRI_DOOR_LINK_OPTIONS "")
if(NOT TOVRI_SANITIZE AND NOT TOVRI_FUZZ)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }" TOVRI_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(TOVRI_STATIC_PIE)
    set(TOVRI_DOOR_LINK_OPTIONS -static-pie)
  else()
    # Where the C library has no static-pie start (32-bit ARM), static
    # at a fixed place.
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_compiles("int main() { return 0; }" TOVRI_STATIC)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(TOVRI_STATIC)
      set(TOVRI_DOOR_LINK_OPTIONS -static)
    else()
      set(TOVRI_DOOR_LINK_OPTIONS ${TOVRI_SHARED_LIBC_LINK_OPTIONS})
    endif()
  endif()
endif()

# Links the telnet protocol into `target`: its static library where it is
# installed, so the door needs no shared library of its own at run time,
# otherwise the shared one pkg-config names (LIBTELNET).
function(tovri_link_telnet target)
  find_library(TELNET_ARCHIVE NAMES libtelnet.a)
  find_library(ZLIB_ARCHIVE NAMES libz.a)
  if(TELNET_ARCHIVE AND ZLIB_ARCHIVE)
    target_include_directories(${target} PUBLIC ${LIBTELNET_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${TELNET_ARCHIVE} ${ZLIB_ARCHIVE})
  else()
    target_link_libraries(${target} PUBLIC PkgConfig::LIBTELNET)
  endif()
endfunction()

# No library can be preloaded into a static door. Tests that set the
# door's clock through libfaketime's preload start its twin linked against
# the shared C library, tovri4_preloadable, made here; where the door is
# not static it is its own twin. Sets `variable` to the twin's target.
function(tovri_preloadable_door variable)
  if(TOVRI_DOOR_LINK_OPTIONS MATCHES "^-static(-pie)?$")
    add_executable(tovri4_preloadable ${PROJECT_SOURCE_DIR}/door/main.cpp)
    target_link_libraries(tovri4_preloadable PRIVATE door)
    target_link_options(tovri4_preloadable PRIVATE ${TOVRI_SHARED_LIBC_LINK_OPTIONS})
    set(${variable} tovri4_preloadable PARENT_SCOPE)
  else()
    set(${variable} tovri4 PARENT_SCOPE)
  endif()
endfunction()
