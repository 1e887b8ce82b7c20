# The Windows program: the same show on the real Win32, DirectDraw 7 and waveOut,
# and a unit-test program for the Windows backends. Included by the top-level
# CMakeLists.txt when cross-compiling with cmake/mingw-i686.cmake (the program that ships) or
# cmake/mingw-x86_64.cmake (the same program for 64-bit Windows).
include(ExternalProject)

# Everything statically linked: the .exe needs no MinGW runtime DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# No link time in the executable's header: the same sources give the same bytes.
add_link_options(-Wl,--no-insert-timestamp)

include(cmake/host_tools.cmake)

# libopenmpt cross-compiled from Debian's source package, cached outside the tree.
include(cmake/cached_openmpt.cmake)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  import_cached_openmpt(windows64 "64-bit Windows")
  set(WINMAIN_SYMBOL WinMain)
else()
  import_cached_openmpt(windows Windows)
  set(WINMAIN_SYMBOL _WinMain@16)  # stdcall's decorated name
endif()
set_target_properties(openmpt PROPERTIES INTERFACE_LINK_LIBRARIES "ole32;rpcrt4")

add_subdirectory(data)

find_package(Threads REQUIRED)
add_subdirectory(platform/api)
add_subdirectory(platform/screen)
add_subdirectory(platform/player)
add_subdirectory(platform/windows)

file(GLOB SHOW_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp effects/*.cpp)
add_library(show STATIC ${SHOW_SOURCES})
target_include_directories(show PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(show PUBLIC platform_api show_data ddraw dxguid gdi32 user32)

# WinMain is the entry point (-mwindows: a GUI program, no console).
# Its command line is read as on Linux.
add_library(host_options STATIC host/host_options.cpp)
target_include_directories(host_options PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(host_options PUBLIC platform_screen)
target_compile_definitions(host_options PRIVATE DEMO_VERSION="${PROJECT_VERSION}")
# The version resource's numbers and texts, from the project's version.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/data/version_info.h CONTENT
"#define SPIRALUX_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},\
${PROJECT_VERSION_PATCH},0
#define SPIRALUX_VERSION_TEXT \"${PROJECT_VERSION}\"
#define SPIRALUX_COPYRIGHT \"${DEMO_COPYRIGHT}\"
")
add_executable(demo WIN32 host/windows_main.cpp data/windows_resources.rc)
target_link_libraries(demo PRIVATE show platform_windows host_options shell32)
# WinMain lives in the show library; the C runtime, linked last, is what calls it.
target_link_options(demo PRIVATE -Wl,--undefined=${WINMAIN_SYMBOL})
target_include_directories(demo PRIVATE ${CMAKE_BINARY_DIR}/generated/data
                                        ${CMAKE_SOURCE_DIR}/data)
add_dependencies(demo windows_resource_files)
set_source_files_properties(data/windows_resources.rc PROPERTIES
  OBJECT_DEPENDS "${WINDOWS_RESOURCE_FILES};${CMAKE_SOURCE_DIR}/data/spiralux.manifest;\
${CMAKE_BINARY_DIR}/generated/data/version_info.h")

# Unit tests of the Windows backends against the real platform, run under Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# The Windows rooms' pure parts (tests/platform/windows/) run here as well as on Linux.
file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/*_test.cpp
     tests/platform/windows/*_test.cpp)
add_executable(windows_unit_tests ${WINDOWS_TEST_SOURCES} data/windows_resources.rc)
target_link_libraries(windows_unit_tests PRIVATE show platform_windows version gtest_main)
# The version resource and the icon are read back from the program beside the tests.
target_compile_definitions(windows_unit_tests PRIVATE DEMO_VERSION="${PROJECT_VERSION}")
add_dependencies(windows_unit_tests demo)
target_include_directories(windows_unit_tests PRIVATE ${CMAKE_BINARY_DIR}/generated/data
                                                      ${CMAKE_SOURCE_DIR}/data)
add_dependencies(windows_unit_tests windows_resource_files)
add_executable(wine_probe tests/windows/wine_probe.cpp)
# What a frame of the GDI window presenter costs, against a memset of the window (run by hand).
add_executable(gdi_cost_probe tests/windows/gdi_cost_probe.cpp)
target_link_libraries(gdi_cost_probe PRIVATE platform_windows)
# The show's reads of the tune's position, for the picture-to-sound measurement under Wine
# (run by hand, not installed):
#   cmake --build build-windows64 --target measure-wine-sync
add_executable(sync_probe tests/windows/sync_probe.cpp data/windows_resources.rc)
target_link_libraries(sync_probe PRIVATE show platform_windows)
target_include_directories(sync_probe PRIVATE ${CMAKE_BINARY_DIR}/generated/data
                                              ${CMAKE_SOURCE_DIR}/data)
add_dependencies(sync_probe windows_resource_files)
add_custom_target(measure-wine-sync
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/measure_sync.sh $<TARGET_FILE:sync_probe>
  DEPENDS sync_probe USES_TERMINAL)

# The zip of the executable and a text about it (cpack, or the package target).
add_subdirectory(dist)
# The zip as cpack makes it carries the .nfo and FILE_ID.DIZ beside the program.
add_test(NAME Dist.ZipCarriesTheNfoAndDiz
         COMMAND bash -c "rm -rf zip-test && cpack -G ZIP -B zip-test >/dev/null && bash \"$0\" \"$@\" zip-test/*.zip"
                 ${CMAKE_SOURCE_DIR}/tests/dist/scene_files_test.sh
                 ${CMAKE_BINARY_DIR}/dist/spiralux.nfo ${CMAKE_BINARY_DIR}/dist/FILE_ID.DIZ
                 ${CMAKE_SOURCE_DIR}/data/text_script.txt
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The Wine tests: one Wine prefix and X server for the whole run.
enable_testing()
set(WINE_TEST ${CMAKE_SOURCE_DIR}/tests/windows/wine_test.sh)
set(WINE_STATE ${CMAKE_BINARY_DIR}/wine-test)
add_test(NAME Wine.Start COMMAND bash ${WINE_TEST} start ${WINE_STATE})
add_test(NAME Wine.Stop COMMAND bash ${WINE_TEST} stop ${WINE_STATE})
add_test(NAME Wine.UnitTests
         COMMAND bash ${WINE_TEST} unit ${WINE_STATE} $<TARGET_FILE:windows_unit_tests>)
add_test(NAME Wine.RingsThenEscapeEndsWithCodeZero
         COMMAND bash ${WINE_TEST} escape ${WINE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe>)
add_test(NAME Wine.WholeShowOnWasapiEndsByItselfWithCodeZero
         COMMAND bash ${WINE_TEST} whole ${WINE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe>)
# The native tools of the Linux tree (cmake -S . -B build, the tree check.sh builds first).
set(DEMO_NATIVE_TESTS ${CMAKE_SOURCE_DIR}/build/tests CACHE PATH
    "The Linux tree's tests folder, holding live-monitor-onset")
add_test(NAME Wine.RestartedSoundServerTheSoundComesBackAndTheShowEndsWithCodeZero
         COMMAND bash ${WINE_TEST} restarted ${WINE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe> ${DEMO_NATIVE_TESTS}/live-monitor-onset)
# The DirectDraw way's Alt+Enter compares its framed window with the capture tool's frames.
set(DEMO_NATIVE_TOOLS ${CMAKE_SOURCE_DIR}/build/tools CACHE PATH
    "The Linux tree's tools folder, holding demo-capture and screen-match")
add_test(NAME Wine.AltEnterFromDirectDrawShowsTheCapturedPicturesInAFramedWindowAndBack
         COMMAND bash ${WINE_TEST} alt-enter ${WINE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe> ${DEMO_NATIVE_TOOLS}/demo-capture
                 ${DEMO_NATIVE_TOOLS}/screen-match)
# 77: the machine cannot run programs of this build's bitness at all (wine_test.sh says so).
# A Wine prefix of the program's bitness: 64-bit Wine runs the 64-bit program, 32-bit the other.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WINE_ARCH win64)
else()
  set(WINE_ARCH win32)
endif()
set(WINE_DESKTOP_TESTS Wine.UnitTests Wine.RingsThenEscapeEndsWithCodeZero
                       Wine.WholeShowOnWasapiEndsByItselfWithCodeZero
                       Wine.RestartedSoundServerTheSoundComesBackAndTheShowEndsWithCodeZero
                       Wine.AltEnterFromDirectDrawShowsTheCapturedPicturesInAFramedWindowAndBack)
set_tests_properties(Wine.Start Wine.Stop ${WINE_DESKTOP_TESTS}
                     PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT WINEARCH=${WINE_ARCH})
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
# Time limits far above what the tests take, so that only a fault fails them.
set_tests_properties(${WINE_DESKTOP_TESTS} PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
set_tests_properties(Wine.UnitTests PROPERTIES TIMEOUT 300)
set_tests_properties(Wine.RingsThenEscapeEndsWithCodeZero
                     Wine.AltEnterFromDirectDrawShowsTheCapturedPicturesInAFramedWindowAndBack
                     PROPERTIES TIMEOUT 450)
set_tests_properties(Wine.WholeShowOnWasapiEndsByItselfWithCodeZero PROPERTIES TIMEOUT 500)
set_tests_properties(Wine.RestartedSoundServerTheSoundComesBackAndTheShowEndsWithCodeZero
                     PROPERTIES TIMEOUT 500)

# The GDI way, forced by DEMO_DISPLAY_GDI=1, on a 1280x1024 screen under openbox with no virtual
# desktop (a second prefix and X server): the pictures on the screen are compared with the frames
# of the capture tool built in the Linux tree (cmake -S . -B build, the tree check.sh builds first).
set(WINE_GDI_STATE ${CMAKE_BINARY_DIR}/wine-test-gdi)
add_test(NAME Wine.Gdi.Start COMMAND bash ${WINE_TEST} start ${WINE_GDI_STATE} screen)
add_test(NAME Wine.Gdi.Stop COMMAND bash ${WINE_TEST} stop ${WINE_GDI_STATE})
add_test(NAME Wine.Gdi.BorderlessWindowShowsTheCapturedPicturesScaledByFourThenEscape
         COMMAND bash ${WINE_TEST} gdi-escape ${WINE_GDI_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe> ${DEMO_NATIVE_TOOLS}/demo-capture
                 ${DEMO_NATIVE_TOOLS}/screen-match)
add_test(NAME Wine.Gdi.WholeShowAtFourTimesOnWaveOutEndsByItselfWithCodeZero
         COMMAND bash ${WINE_TEST} gdi-whole ${WINE_GDI_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe> ${DEMO_NATIVE_TOOLS}/demo-capture
                 ${DEMO_NATIVE_TOOLS}/screen-match)
add_test(NAME Wine.Gdi.FramedWindowFitsTheWorkArea
         COMMAND bash ${WINE_TEST} gdi-window ${WINE_GDI_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe>)
add_test(NAME Wine.Gdi.AltEnterSwitchesToAFramedWindowAndBack
         COMMAND bash ${WINE_TEST} gdi-alt-enter ${WINE_GDI_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe>)
set(WINE_GDI_TESTS Wine.Gdi.BorderlessWindowShowsTheCapturedPicturesScaledByFourThenEscape
                   Wine.Gdi.WholeShowAtFourTimesOnWaveOutEndsByItselfWithCodeZero
                   Wine.Gdi.FramedWindowFitsTheWorkArea
                   Wine.Gdi.AltEnterSwitchesToAFramedWindowAndBack)
set_tests_properties(Wine.Gdi.Start Wine.Gdi.Stop ${WINE_GDI_TESTS}
                     PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT WINEARCH=${WINE_ARCH})
set_tests_properties(Wine.Gdi.Start PROPERTIES FIXTURES_SETUP wine_gdi TIMEOUT 300)
set_tests_properties(Wine.Gdi.Stop PROPERTIES FIXTURES_CLEANUP wine_gdi TIMEOUT 60)
set_tests_properties(${WINE_GDI_TESTS} PROPERTIES FIXTURES_REQUIRED wine_gdi RUN_SERIAL TRUE)
set_tests_properties(Wine.Gdi.BorderlessWindowShowsTheCapturedPicturesScaledByFourThenEscape
                     Wine.Gdi.FramedWindowFitsTheWorkArea
                     Wine.Gdi.AltEnterSwitchesToAFramedWindowAndBack PROPERTIES TIMEOUT 450)
set_tests_properties(Wine.Gdi.WholeShowAtFourTimesOnWaveOutEndsByItselfWithCodeZero
                     PROPERTIES TIMEOUT 600)

# The same on a 1920x1080 screen, the most common: 4x between black bars, not 4.5x; and
# --scale fill, 1440x1080.
set(WINE_WIDE_STATE ${CMAKE_BINARY_DIR}/wine-test-wide)
add_test(NAME Wine.Gdi1080.Start COMMAND bash ${WINE_TEST} start ${WINE_WIDE_STATE} wide)
add_test(NAME Wine.Gdi1080.Stop COMMAND bash ${WINE_TEST} stop ${WINE_WIDE_STATE})
add_test(NAME Wine.Gdi1080.BorderlessWindowShowsTheCapturedPicturesAtFourTimesWithBars
         COMMAND bash ${WINE_TEST} gdi-escape ${WINE_WIDE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe> ${DEMO_NATIVE_TOOLS}/demo-capture
                 ${DEMO_NATIVE_TOOLS}/screen-match)
add_test(NAME Wine.Gdi1080.ScaleFillShowsThePictureAt1440x1080
         COMMAND bash ${WINE_TEST} gdi-fill ${WINE_WIDE_STATE} $<TARGET_FILE:demo>
                 $<TARGET_FILE:wine_probe>)
set(WINE_WIDE_TESTS Wine.Gdi1080.BorderlessWindowShowsTheCapturedPicturesAtFourTimesWithBars
                    Wine.Gdi1080.ScaleFillShowsThePictureAt1440x1080)
set_tests_properties(Wine.Gdi1080.Start Wine.Gdi1080.Stop ${WINE_WIDE_TESTS}
                     PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT WINEARCH=${WINE_ARCH})
set_tests_properties(Wine.Gdi1080.Start PROPERTIES FIXTURES_SETUP wine_wide TIMEOUT 300)
set_tests_properties(Wine.Gdi1080.Stop PROPERTIES FIXTURES_CLEANUP wine_wide TIMEOUT 60)
set_tests_properties(${WINE_WIDE_TESTS} PROPERTIES FIXTURES_REQUIRED wine_wide RUN_SERIAL TRUE
                     TIMEOUT 450)
