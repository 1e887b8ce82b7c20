# Cross-compiles the Linux programs for 64-bit ARM with Debian's cross toolchain, against the
# arm64 libraries installed beside this machine's (multiarch, tools/build/arm64/install-deps.sh):
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
# Its tests run the programs under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DEMO_LINUX_HOST aarch64-linux-gnu)
# The architecture the .deb is made for (dist/CMakeLists.txt).
set(DEMO_DEBIAN_ARCH arm64)

set(CMAKE_C_COMPILER ${DEMO_LINUX_HOST}-gcc)
set(CMAKE_CXX_COMPILER ${DEMO_LINUX_HOST}-g++)
# The wrapper reads only the arm64 .pc files, never this machine's.
set(PKG_CONFIG_EXECUTABLE ${DEMO_LINUX_HOST}-pkg-config)
# Libraries from /usr/lib/aarch64-linux-gnu; the headers in /usr/include are shared by both.
set(CMAKE_LIBRARY_ARCHITECTURE ${DEMO_LINUX_HOST})

# The arm64 dynamic linker and C library are installed under /lib (libc6:arm64), so the emulator
# needs no prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
