# asset-embed runs on the build machine while a cross build builds, so it is built natively from
# this same tree first (-DDEMO_HOST_TOOLS_ONLY=ON) and imported under its own name.
include(ExternalProject)
set(HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${HOST_TOOLS_DIR}
  CMAKE_ARGS -DDEMO_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${HOST_TOOLS_DIR} --target asset-embed
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${HOST_TOOLS_DIR}/tools/asset-embed)
add_executable(asset-embed IMPORTED)
set_target_properties(asset-embed PROPERTIES IMPORTED_LOCATION ${HOST_TOOLS_DIR}/tools/asset-embed)
add_dependencies(asset-embed host_tools)
