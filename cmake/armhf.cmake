# 32-bit ARM Linux with hardware floating point: any Raspberry Pi on 32-bit
# Raspberry Pi OS (ARMv7; the first Pi and the Zero are ARMv6, which
# Debian's armhf does not run on).
set(TOVRI_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TOVRI_DEB_ARCH armhf)
set(TOVRI_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
# time_t and file offsets of 64 bits, so that dates past 2038 and files past
# 2 GiB work as on 64-bit machines (the C library has both since 2.34).
string(APPEND CMAKE_C_FLAGS_INIT " -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
string(APPEND CMAKE_CXX_FLAGS_INIT " -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
