# The Linux desktop: the show on SDL2, X11's Present extension, Wayland and the
# sound server, the capture tool beside it, the tests, the benchmarks and the
# .deb. Included by the top-level CMakeLists.txt when building for this machine.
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
target_compile_definitions(host_options PRIVATE DEMO_VERSION="${PROJECT_VERSION}")

add_executable(demo host/linux_main.cpp)
target_link_libraries(demo PRIVATE show platform_linux host_options)

enable_testing()
add_subdirectory(tests)
if(DEMO_BENCHMARKS)
  add_subdirectory(bench)
endif()

# Installing as a Linux program, and the .deb made from it.
add_subdirectory(dist)
