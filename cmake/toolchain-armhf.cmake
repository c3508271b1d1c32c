# Cross build for armhf (32-bit ARMv7 with hardware floating point: a Raspberry Pi on a 32-bit
# OS, most industrial ARM boards), with Debian's crossbuild-essential-armhf.
set(RFTOOLS_CROSS_TRIPLET arm-linux-gnueabihf)
set(RFTOOLS_CROSS_PROCESSOR armv7l)
set(RFTOOLS_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
