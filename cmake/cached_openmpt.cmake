# libopenmpt for a cross build: on the first configure tools/build/build-libopenmpt.sh builds
# Debian's source package for PLATFORM (windows or web) into a cache outside the tree and prints its
# prefix last; the library is then imported as `openmpt`, the target every host's module player
# links.
function(import_cached_openmpt platform label)
  set(script tools/build/build-libopenmpt.sh)
  set(help "libopenmpt built for ${label}; ${script} ${platform} makes it when empty")
  set(DEMO_OPENMPT_PREFIX "" CACHE PATH "${help}")
  if(NOT DEMO_OPENMPT_PREFIX)
    message(STATUS "libopenmpt for ${label}: ${script} ${platform} (minutes when not cached)")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/${script} ${platform}
                    OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "building libopenmpt for ${label} failed")
    endif()
    string(REGEX REPLACE ".*\n" "" prefix "${output}")
    set(DEMO_OPENMPT_PREFIX ${prefix} CACHE PATH "${help}" FORCE)
  endif()
  add_library(openmpt STATIC IMPORTED)
  set_target_properties(openmpt PROPERTIES
    IMPORTED_LOCATION ${DEMO_OPENMPT_PREFIX}/lib/libopenmpt.a
    INTERFACE_INCLUDE_DIRECTORIES ${DEMO_OPENMPT_PREFIX}/include)
endfunction()
