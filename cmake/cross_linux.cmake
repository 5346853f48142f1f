# Cross-building for another Linux machine with Debian's cross compilers
# (g++-TRIPLET) against the target's multiarch libraries in
# /usr/lib/TRIPLET (the -dev packages of the target's architecture). The
# machine files (aarch64.cmake, armhf.cmake) set TOVRI_TRIPLET, the
# processor, Debian's name of the architecture and the qemu-user that runs
# the target's programs here, then include this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOVRI_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOVRI_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVRI_TRIPLET})

# The libraries and pkg-config's files are the target's; the programs the
# build runs are the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOVRI_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The target's programs run here under qemu-user, given no -L: the
# programs' loader and libraries are the multiarch ones under /lib and
# /usr/lib/TRIPLET, one release of the C library for both. The tests'
# programs that start the door (and the shells of the launcher's tests)
# reach qemu through binfmt_misc, which the Makefile registers.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRI_QEMU})
