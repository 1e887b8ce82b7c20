# The show as a web page: the same show built to WebAssembly with Emscripten,
# on the page's canvas, DOM events and Web Audio; and the offline capture core
# built the same way, run under node to prove the page runs the very same show.
# Included by the top-level CMakeLists.txt when building with Emscripten's
# toolchain file (tools/build/web/build.sh).
include(ExternalProject)

# Emscripten's tools find the JavaScript parser only where Debian installs node
# modules: at configure time, and for every link, which runs its optimiser.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Built natively from this same tree first: asset-embed, which the build runs,
# and the capture tool, whose log the browser-built one must equal.
set(NATIVE_DIR ${CMAKE_BINARY_DIR}/native)
ExternalProject_Add(native_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DDEMO_BENCHMARKS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${NATIVE_DIR} --target asset-embed demo-capture
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${NATIVE_DIR}/tools/asset-embed ${NATIVE_DIR}/tools/demo-capture)
add_executable(asset-embed IMPORTED)
set_target_properties(asset-embed PROPERTIES IMPORTED_LOCATION ${NATIVE_DIR}/tools/asset-embed)
add_dependencies(asset-embed native_tools)

# libopenmpt built from Debian's source package with Emscripten, cached outside the tree.
include(cmake/cached_openmpt.cmake)
import_cached_openmpt(web WebAssembly)

add_subdirectory(data)

find_package(Threads REQUIRED)
add_subdirectory(platform/api)
add_subdirectory(platform/standin)
add_subdirectory(platform/screen)
add_subdirectory(platform/player)
add_subdirectory(platform/offline)
add_subdirectory(platform/web)

file(GLOB SHOW_SOURCES CONFIGURE_DEPENDS app/*.cpp display/*.cpp effects/*.cpp)
add_library(show STATIC ${SHOW_SOURCES})
target_include_directories(show PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(show PUBLIC platform_api platform_standin show_data)

# On wasm32 static data would start at address 1024, where a string could be
# taken for a numeric resource identifier (below 0x10000, as on Windows, whose
# first 64 KiB are never mapped); the program's data starts above it.
set(WEB_LINK_OPTIONS -sGLOBAL_BASE=65536 -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=0)

# The page: index.html with its own script and style sheet beside it, demo.js, and the module
# inside demo-wasm.js (a page opened from disk may load scripts but not fetch files); the module
# itself is linked into wasm/, not shipped. The blocking main loop
# keeps its shape through Asyncify, applied only along the two paths that wait:
# a present's flip waiting for the refresh, and the message calls waiting for
# an event. Some of these are inlined into their callers when linking (the
# linker then warns that they do not exist); they stay listed so that the list
# does not depend on inlining. A wrong list breaks the show silently; the
# whole-show browser test guards it.
set(WEB_WAIT_PATHS
  main __original_main __main_argc_argv WinMain*
  *runMainLoop* *runFrame* sceneEnd* DisplayDevice::present*
  *::Flip* SoftwareDisplay::waitForRefresh* WebDisplay::waitForRefresh*
  GetMessageA* WaitMessage* *::GetMessageA* *::WaitMessage* *::pollEvents*)
list(JOIN WEB_WAIT_PATHS "\",\"" web_wait_paths)
set(PAGE_DIR ${CMAKE_BINARY_DIR}/page)
add_executable(demo host/web_main.cpp)
target_link_libraries(demo PRIVATE show platform_web)
set(WASM_DIR ${CMAKE_BINARY_DIR}/wasm)
set_target_properties(demo PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${WASM_DIR})
target_link_options(demo PRIVATE ${WEB_LINK_OPTIONS}
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createDemo
  -sASYNCIFY=1 "-sASYNCIFY_ONLY=[\"${web_wait_paths}\"]"
  -sEXPORTED_FUNCTIONS=_main,_webSoundRender)
find_program(NODE node REQUIRED)
# The scene's notes on the release go into the page's folder and so into its archive.
configure_file(dist/scene/spiralux.nfo ${PAGE_DIR}/spiralux.nfo @ONLY NEWLINE_STYLE CRLF)
configure_file(dist/scene/FILE_ID.DIZ ${PAGE_DIR}/FILE_ID.DIZ @ONLY NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${PAGE_DIR}/demo.js ${PAGE_DIR}/demo-wasm.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WASM_DIR}/demo.js ${PAGE_DIR}/demo.js
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/build/web/embed_wasm.cjs ${WASM_DIR}/demo.wasm
          ${PAGE_DIR}/demo-wasm.js
  DEPENDS demo ${CMAKE_SOURCE_DIR}/tools/build/web/embed_wasm.cjs
  COMMENT "Putting the module into demo-wasm.js")
# The page names its version; the licence goes beside it, and a frame of the show is its preview.
configure_file(host/web/index.html ${PAGE_DIR}/index.html @ONLY)
set(PAGE_FILES ${PAGE_DIR}/page.js ${PAGE_DIR}/page.css ${PAGE_DIR}/icon.png
               ${PAGE_DIR}/preview.png ${PAGE_DIR}/LICENSE.txt)
add_custom_command(
  OUTPUT ${PAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/host/web/page.js
          ${CMAKE_SOURCE_DIR}/host/web/page.css ${CMAKE_SOURCE_DIR}/data/icon.png ${PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/docs/frames/logo-rings.png
          ${PAGE_DIR}/preview.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/LICENSE
          ${PAGE_DIR}/LICENSE.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/host/web/page.js ${CMAKE_SOURCE_DIR}/host/web/page.css
          ${CMAKE_SOURCE_DIR}/data/icon.png ${CMAKE_SOURCE_DIR}/docs/frames/logo-rings.png
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Copying the page's files")
add_custom_target(page ALL DEPENDS ${PAGE_DIR}/demo.js ${PAGE_DIR}/demo-wasm.js ${PAGE_FILES})

# The capture core for node: the show with the offline backends, writing only its log.
add_library(show_capture STATIC tools/capture/show_capture.cpp)
target_link_libraries(show_capture PUBLIC show platform_offline)
add_executable(demo-log tools/capture/show_log.cpp)
target_link_libraries(demo-log PRIVATE show_capture)
set_target_properties(demo-log PROPERTIES SUFFIX .js)
# Node 20 cannot fetch the .wasm the way this glue does: compile it in place.
target_link_options(demo-log PRIVATE ${WEB_LINK_OPTIONS}
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)

enable_testing()
add_subdirectory(tests/browser)
