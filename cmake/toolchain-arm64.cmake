# Cross build for arm64 (a Raspberry Pi 3/4/5 or an industrial board on a 64-bit OS), with
# Debian's crossbuild-essential-arm64.
set(RFTOOLS_CROSS_TRIPLET aarch64-linux-gnu)
set(RFTOOLS_CROSS_PROCESSOR aarch64)
set(RFTOOLS_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
