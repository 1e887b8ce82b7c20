# Cross-compiles the show for 64-bit Windows with MinGW-w64, for machines whose kernel runs no
# 32-bit programs, where the Wine tests run this build under 64-bit Wine instead:
#   cmake -S . -B build-windows64 --toolchain cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DEMO_WINDOWS_HOST x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
