# The Linux desktop: the show on SDL2, X11's Present extension, Wayland and the
# sound server, the capture tool beside it, the tests, the benchmarks and the
# .deb. Included by the top-level CMakeLists.txt when building for this machine.

# Debian's hardening, as dpkg-buildflags gives it to every package (a stack protector, fortified C
# library calls, format checks, relocations read-only and bound at start), and control-flow and
# stack-clash protection where the compiler has them. Only the hardening is taken: optimisation, debug
# information and path maps stay the build type's and the tree's own, so the release stays the same
# bytes from any folder. Fortified calls need an optimised build and do not mix with the sanitizers.
option(DEMO_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(DEMO_HARDENING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(WARNING "No dpkg-buildflags (package dpkg-dev): building without Debian's hardening")
  endif()
endif()
if(DEMO_HARDENING AND DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|f(file|debug|macro)-prefix-map=.*)$")
    foreach(flag ${flags})
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flag})
      elseif(flag MATCHES "^-D_FORTIFY_SOURCE=")
        if(NOT DEMO_SANITIZE)
          add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        endif()
      else()
        add_compile_options(${flag})
      endif()
    endforeach()
  endforeach()
  include(CheckCXXCompilerFlag)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    set(control_flow -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(control_flow -mbranch-protection=standard)
  endif()
  if(control_flow)
    check_cxx_compiler_flag(${control_flow} DEMO_HAS_CONTROL_FLOW_PROTECTION)
    if(DEMO_HAS_CONTROL_FLOW_PROTECTION)
      add_compile_options(${control_flow})
    endif()
  endif()
  # Large stack frames probed page by page, as Debian's later releases build by default.
  check_cxx_compiler_flag(-fstack-clash-protection DEMO_HAS_STACK_CLASH_PROTECTION)
  if(DEMO_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(X11_PRESENT REQUIRED IMPORTED_TARGET xpresent xfixes xext)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)

# Tools: the asset builders run at build time, the capture tool beside the show.
if(CMAKE_CROSSCOMPILING)
  include(cmake/host_tools.cmake)
endif()
add_subdirectory(tools)

# The built-in data: assets turned into byte arrays, and the resource table.
add_subdirectory(data)

# The platform layer: what the show calls, the stand-ins behind it, what every
# screen shares, the shared module player, and one library per backend family
# (a new family is one folder and one line here).
add_library(openmpt INTERFACE)
target_link_libraries(openmpt INTERFACE PkgConfig::OPENMPT)
add_subdirectory(platform/api)
add_subdirectory(platform/standin)
add_subdirectory(platform/screen)
add_subdirectory(platform/player)
add_subdirectory(platform/pulse)
add_subdirectory(platform/windows)  # only its parts free of Windows headers
add_subdirectory(platform/linux)
add_subdirectory(platform/offline)
add_subdirectory(platform/fake)

# The show itself: no SDL, no module player; it only calls the platform interfaces.
file(GLOB SHOW_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp effects/*.cpp)
add_library(show STATIC ${SHOW_SOURCES})
target_include_directories(show PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(show PUBLIC platform_api platform_standin show_data)

# The hosts pick the backends and start the show; the Linux and Windows
# programs first read their command line.
add_library(host_options STATIC host/host_options.cpp)
target_include_directories(host_options PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(host_options PUBLIC platform_screen)
target_compile_definitions(host_options PRIVATE DEMO_VERSION="${PROJECT_VERSION}")

add_executable(demo host/linux_main.cpp)
target_link_libraries(demo PRIVATE show platform_linux host_options)

# The tests and benchmarks need GoogleTest and Google Benchmark, which only the test command
# installs (tools/build/install-test-deps.sh): without them the show and its tools still build.
set(DEMO_TESTS AUTO CACHE STRING "Build the tests: ON, OFF, or AUTO (where GoogleTest is installed)")
enable_testing()
if(DEMO_TESTS STREQUAL "ON")
  find_package(GTest REQUIRED)
elseif(DEMO_TESTS STREQUAL "AUTO")
  find_package(GTest QUIET)
endif()
if(GTest_FOUND AND NOT DEMO_TESTS STREQUAL "OFF")
  if(CMAKE_CROSSCOMPILING)
    # Another machine's programs: their tests run under the emulator.
    add_subdirectory(tests/cross)
  else()
    add_subdirectory(tests)
  endif()
elseif(DEMO_TESTS STREQUAL "AUTO")
  message(STATUS "No GoogleTest: no tests (tools/build/install-test-deps.sh installs it)")
endif()
if(DEMO_BENCHMARKS AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  if(benchmark_FOUND OR DEMO_TESTS STREQUAL "ON")
    add_subdirectory(bench)
  endif()
endif()

# Installing as a Linux program, and the .deb made from it.
add_subdirectory(dist)
