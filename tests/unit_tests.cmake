# The unit tests' sources and what they link, the same for this machine's tree
# (tests/CMakeLists.txt) and a cross build's, run under the emulator
# (tests/cross/CMakeLists.txt). They are in folders named after the rooms they
# test (tests/effects/ for effects/, tests/platform/screen/ for
# platform/screen/, ...); the Windows backends' own tests are in tests/windows/
# and run under Wine.
set(UNIT_TEST_FOLDERS app display effects host tools platform)
list(TRANSFORM UNIT_TEST_FOLDERS PREPEND "${CMAKE_SOURCE_DIR}/tests/")
list(TRANSFORM UNIT_TEST_FOLDERS APPEND "/*_test.cpp")
file(GLOB_RECURSE UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${UNIT_TEST_FOLDERS})
set(UNIT_TEST_LIBRARIES show platform_fake platform_linux platform_screen platform_player
    platform_pulse platform_offline platform_windows_pure asset_makers host_options screen_match
    PkgConfig::OPENMPT GTest::gtest_main)
# The whole show, run offline once in its own process (the show's state is static).
set(WHOLE_SHOW_TEST_LIBRARIES show_capture png_io screen_match GTest::gtest_main)
