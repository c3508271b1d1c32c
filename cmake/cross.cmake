# What the toolchain files for Debian's cross compilers share: TRIPLET names the compiler
# (TRIPLET-g++, from crossbuild-essential-ARCH) and the folder of the target's libraries and
# headers (/usr/TRIPLET); DEBIAN_ARCH is dpkg's name for the target, for the package.
#
# Usage, from a toolchain file:
#   set(RFTOOLS_CROSS_TRIPLET aarch64-linux-gnu)
#   set(RFTOOLS_CROSS_PROCESSOR aarch64)
#   set(RFTOOLS_DEBIAN_ARCH arm64)
#   include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${RFTOOLS_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${RFTOOLS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RFTOOLS_CROSS_TRIPLET}-g++)
# The target's libraries and headers, never this machine's; programs (gzip) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RFTOOLS_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# install.cmake names the package's architecture after RFTOOLS_DEBIAN_ARCH.
