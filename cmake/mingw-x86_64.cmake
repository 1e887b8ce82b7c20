# Cross-compiles the show for 64-bit Windows with MinGW-w64, for machines whose kernel runs no
# 32-bit programs, where the Wine tests run this build under 64-bit Wine instead:
#   cmake -S . -B build-windows64 --toolchain cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DEMO_WINDOWS_HOST x86_64-w64-mingw32)

# The posix thread model gives the C++ library std::thread and std::mutex.
set(CMAKE_C_COMPILER ${DEMO_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEMO_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${DEMO_WINDOWS_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DEMO_WINDOWS_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
