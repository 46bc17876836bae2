# The kinds of target that the tree is made of.

include(GoogleTest)

# kazo_test(NAME SOURCES ... LIBRARIES ... [THREADS] [PARTS PART=FILTER ...])
# A GoogleTest program. THREADS marks the ones that also run under ThreadSanitizer. Under Wine, where starting a
# process is slow, a program is one test, or with PARTS one test NAME.PART for each GoogleTest filter.
function(kazo_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADS" "" "SOURCES;LIBRARIES;PARTS")
  if(KAZO_SANITIZERS STREQUAL "thread" AND NOT arg_THREADS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  add_dependencies(tests ${name})
  if(WIN32)
    if(NOT arg_PARTS)
      set(arg_PARTS "=*")
    endif()
    foreach(part IN LISTS arg_PARTS)
      string(FIND "${part}" "=" split)
      string(SUBSTRING "${part}" 0 ${split} label)
      math(EXPR split "${split} + 1")
      string(SUBSTRING "${part}" ${split} -1 filter)
      set(test ${name})
      if(label)
        set(test ${name}.${label})
      endif()
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter})
      set_tests_properties(${test} PROPERTIES TIMEOUT 900)
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# kazo_embed(TARGET NAME FILE)
# Gives TARGET the header "guest/NAME.h", which holds the bytes of the built FILE as `kazo::guest::NAME`.
function(kazo_embed target name file)
  set(header "${CMAKE_CURRENT_BINARY_DIR}/guest/${name}.h")
  add_custom_command(OUTPUT "${header}"
    COMMAND "${CMAKE_COMMAND}" "-DNAME=${name}" "-DINPUT=${file}" "-DOUTPUT=${header}"
            -P "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake" VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# kazo_plugin(NAME VERSION text DESCRIPTION text SOURCES ... LIBRARIES ... [FOLDER path])
# A plug-in DLL: the framework's host side joined to one format. It lands in dist/ unless FOLDER says otherwise.
function(kazo_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;DESCRIPTION;FOLDER" "SOURCES;LIBRARIES")
  if(NOT arg_FOLDER)
    set(arg_FOLDER "${PROJECT_SOURCE_DIR}/dist")
  endif()

  string(REGEX MATCHALL "[0-9]+" numbers "${arg_VERSION}.0.0.0")
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "," numbers)
  set(host "${PROJECT_SOURCE_DIR}/src/in_kazo_framework/host")
  configure_file("${host}/version.rc.in" "${name}.rc" @ONLY)

  add_library(${name} MODULE ${arg_SOURCES} "${host}/exports.def" "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
  target_link_libraries(${name} PRIVATE kazo_framework_host ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -s -Wl,--gc-sections)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${arg_FOLDER}")
  add_dependencies(plugins ${name})
endfunction()

add_custom_target(tests)
add_custom_target(plugins)
