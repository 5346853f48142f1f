# 64-bit ARM Linux: a Raspberry Pi 3, 4 or 5 on 64-bit Raspberry Pi OS.
set(TOVRI_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVRI_DEB_ARCH arm64)
set(TOVRI_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
