# One ctest test per GoogleTest suite: a suite's tests share one process, and each suite
# still runs in a process of its own. Starting a test program costs more than most of its
# tests (several times more under the sanitizers), so a process per test spent most of a test
# run starting programs.
#
# tolvern_suite_tests(<target> [PROPERTIES <ctest properties>...]) in a CMakeLists.txt
# registers the target's suites. The program is asked for its tests when ctest runs, once
# after each build of it (as gtest_discover_tests does with DISCOVERY_MODE PRE_TEST); the
# tests are named <target without "test_">/<suite>, so that `ctest -R` can pick a program, a
# suite or both. A program whose tests all skipped ends with status 77 (tests/common/test_main.cpp),
# which ctest reports as skipped.

set(_tolvern_suites_script "${CMAKE_CURRENT_LIST_FILE}")

function(tolvern_suite_tests target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  string(REGEX REPLACE "^test_" "" _prefix "${target}")
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(_list "${_dir}/${target}_suites.cmake")
  set(_include "${_dir}/${target}_suites_include.cmake")
  # Properties as one bracket argument each, read back as a list when ctest runs.
  set(_props "")
  foreach(p IN LISTS ARG_PROPERTIES)
    string(APPEND _props " [==[${p}]==]")
  endforeach()
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(_exe [==[$<TARGET_FILE:${target}>]==])
set(_list [==[${_list}]==])
if(EXISTS \"\${_exe}\")
  if(NOT EXISTS \"\${_list}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_list}\")
    include([==[${_tolvern_suites_script}]==])
    tolvern_write_suites(\"\${_exe}\" \"\${_list}\" [==[${_prefix}]==] [==[${_dir}]==]${_props})
  endif()
  include(\"\${_list}\")
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# At test time: lists the program's suites and writes the ctest file that runs each.
function(tolvern_write_suites exe list prefix dir)
  execute_process(COMMAND "${exe}" --gtest_list_tests
                  WORKING_DIRECTORY "${dir}" TIMEOUT 60
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${list}")
    message(FATAL_ERROR "${exe} did not list its tests (${_rc}):\n${_out}\n${_err}")
  endif()
  string(REPLACE ";" "" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_props "")
  foreach(p IN LISTS ARGN)
    string(APPEND _props " [==[${p}]==]")
  endforeach()
  set(_script "")
  set(_suite "")
  set(_count 0)
  # A suite's line is "Suite." (a typed suite adds "  # TypeParam = ..."); its tests follow,
  # indented. The suite's test count is its cost, so that ctest starts the larger suites first.
  foreach(_line IN LISTS _lines ITEMS "")
    if(_line MATCHES "^  ")
      math(EXPR _count "${_count} + 1")
      continue()
    endif()
    if(NOT _suite STREQUAL "")
      set(_name "${prefix}/${_suite}")
      string(APPEND _script
        "add_test([==[${_name}]==] [==[${exe}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${dir}]==] COST ${_count}"
        " SKIP_RETURN_CODE 77${_props})\n")
    endif()
    set(_suite "")
    set(_count 0)
    if(_line MATCHES "^([^ ]+)\\.")
      set(_suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${list}" "${_script}")
endfunction()
