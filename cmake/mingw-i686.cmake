# Cross-compiles the show for 32-bit Windows with MinGW-w64:
#   cmake -S . -B build-windows --toolchain cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DEMO_WINDOWS_HOST i686-w64-mingw32)

# The posix thread model gives the C++ library std::thread and std::mutex.
set(CMAKE_C_COMPILER ${DEMO_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEMO_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${DEMO_WINDOWS_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DEMO_WINDOWS_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
