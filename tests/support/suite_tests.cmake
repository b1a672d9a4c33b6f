# Run after each test executable is linked (cmake -P): lists its tests and writes the ctest
# entries for it, one entry per test suite, run as `<exe> --gtest_filter=<Suite>.*`.
# A process per test would pay the executable's start (the sanitizer runtime, the client's
# static data, the settings folder) thousands of times; a process per suite pays it a few
# hundred times and still lets `ctest -R <Suite>` pick a suite.
#
# Variables:
#   TEST_EXE      the test executable
#   TEST_FILE     the ctest file to write
#   WORK_DIR      the folder the tests run in
#   COST_FILE     measured seconds per suite ("<Suite> <seconds>" lines, # comments): ctest
#                 starts the longest entries first so that the last ones end together
#   ENV_VARS      "|"-separated NAME=VALUE for the ENVIRONMENT property
#   ENV_CHANGES   "|"-separated ENVIRONMENT_MODIFICATION operations
#   LIST_TIMEOUT  seconds the listing may take
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${TEST_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORK_DIR}"
  TIMEOUT ${LIST_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${TEST_EXE} failed (${listing_result}):\n${listing}\n${listing_errors}")
endif()

# Costs measured on a 2-core run of the sanitizer build; a suite not in the table costs what
# its count of tests suggests.
set(known_suites "")
if(EXISTS "${COST_FILE}")
  file(STRINGS "${COST_FILE}" cost_lines REGEX "^[^#]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) +([0-9.]+)$")
      set("cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

# The listing: "Suite." lines (a typed suite adds "  # TypeParam = ..."), each followed by
# its tests on lines that start with two spaces (a value-parameterised test adds
# "  # GetParam() = ..."). Semicolons and brackets in comments must not reach the CMake lists.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "<" listing "${listing}")
string(REPLACE "]" ">" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set("count_${suite}" 0)
    endif()
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR "count_${suite}" "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

string(REPLACE "|" ";" env_vars "${ENV_VARS}")
string(REPLACE "|" ";" env_changes "${ENV_CHANGES}")
# When every test an entry runs skips, the entry reports itself skipped, as a skipped test
# did when each test was an entry of its own.
list(APPEND env_vars QX_TEST_ALL_SKIPPED_EXIT=77)

set(script "# Written by suite_tests.cmake from `${TEST_EXE} --gtest_list_tests`.\n")
foreach(suite IN LISTS suites)
  set(count "${count_${suite}}")
  if(count EQUAL 0)
    continue()
  endif()
  if(DEFINED "cost_${suite}")
    set(cost "${cost_${suite}}")
  else()
    # A fifth of a second per test, in seconds as ctest's own cost data gives them.
    math(EXPR whole "${count} / 5")
    math(EXPR tenths "${count} % 5 * 2")
    set(cost "${whole}.${tenths}")
  endif()
  # Each test of a suite may take as long as one test alone could (300 s) plus half a
  # minute for each more test: a hang still ends the entry.
  math(EXPR timeout "300 + 30 * (${count} - 1)")
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==]"
    " COST ${cost} TIMEOUT ${timeout} SKIP_RETURN_CODE 77"
    " ENVIRONMENT [==[${env_vars}]==] ENVIRONMENT_MODIFICATION [==[${env_changes}]==])\n")
endforeach()
file(WRITE "${TEST_FILE}" "${script}")
