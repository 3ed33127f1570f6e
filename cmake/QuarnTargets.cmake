# Precompiled headers: the standard library and the wx headers that a target
# family needs. wx/wx.h alone costs seconds per translation unit.
set(QUARN_PCH_STD <string> <vector> <map> <set> <memory> <functional> <algorithm>
    <cstdint> <cstdio> <cstring> <cwchar> <mutex> <thread> <atomic>)
set(QUARN_PCH_WX <wx/wxprec.h> <wx/string.h> <wx/window.h> <wx/frame.h>
    <wx/sizer.h> <wx/button.h> <wx/stattext.h> <wx/textctrl.h> <wx/app.h>
    <wx/log.h> <wx/msgdlg.h>)

function(quarn_pch target)
  target_precompile_headers(${target} PRIVATE ${QUARN_PCH_STD} ${QUARN_PCH_WX})
endfunction()

# Unity builds: a target's sources are compiled in batches, so that the
# headers, the precompiled header and the templates they instantiate are paid
# once per batch instead of once per file. Batches stay small enough to keep
# every core busy and an edit's rebuild short.
option(QUARN_UNITY_BUILD "Compile each target's sources in batches" ON)
set(QUARN_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
function(quarn_unity target)
  if(QUARN_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARN_UNITY_BATCH})
    # In a batch every source is an included file, and GCC warns about each
    # test fixture of an anonymous namespace as if a header defined it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Sources of a folder, found by name so that adding a file needs no edit here.
function(quarn_glob_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# Test code is compiled without optimisation: most of its compile time is
# code generation for the test macros, and the code under test keeps the
# library's flags. GoogleTest joins the precompiled header.
function(quarn_test_flags target)
  target_compile_options(${target} PRIVATE -O0)
  target_precompile_headers(${target} PRIVATE ${QUARN_PCH_STD} ${QUARN_PCH_WX} <gtest/gtest.h> <gmock/gmock.h>)
  quarn_unity(${target})
endfunction()

# One GoogleTest executable per test folder. CTest runs it in a few shards
# rather than one process per test: every test process starts the GUI
# toolkit, which costs about a second.
set(QUARN_TEST_SHARDS 4 CACHE STRING "CTest shards per test executable")
function(quarn_add_test_folder name dir)
  quarn_glob_sources(_src ${dir})
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE quarn_testmain ${ARGN})
  target_compile_options(${name} PRIVATE -O0)
  # One precompiled header for every test folder: each of its own cost
  # 170 MB of disk and a compile of its own.
  target_precompile_headers(${name} REUSE_FROM quarn_testmain)
  quarn_unity(${name})
  math(EXPR _last "${QUARN_TEST_SHARDS} - 1")
  # A sanitized build runs several times slower. The limit is kept by
  # scripts/with-xvfb from the end of the test's wait for memory: a ctest
  # TIMEOUT would count the wait and override the --timeout of the run.
  set(_timeout 600)
  if(QUARN_SANITIZE)
    set(_timeout 3000)
  endif()
  # Suites that start and stop a window manager of their own run each in a
  # process and on a display of their own: once a window manager has gone,
  # the keyboard focus falls back to the root window and keys go to whatever
  # lies under the pointer, so no test after it may share the display.
  set(_alone ${QUARN_TESTS_ALONE_${name}})
  # A shard's own filter goes in QUARN_SHARD_FILTER, which the test main
  # applies within the user's GTEST_FILTER rather than in its place.
  set(_shard_filter "")
  if(_alone)
    string(REPLACE ";" ":" _joined "${_alone}")
    set(_shard_filter ";QUARN_SHARD_FILTER=-${_joined}")
    foreach(_suite ${_alone})
      string(REGEX REPLACE "[.*]" "" _tag "${_suite}")
      add_test(NAME ${name}/${_tag} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>
        WORKING_DIRECTORY ${QUARN_BIN_DIR})
      set_tests_properties(${name}/${_tag} PROPERTIES
        ENVIRONMENT "QUARN_TEST_TIME_LIMIT=${_timeout};QUARN_SHARD_FILTER=${_suite}")
    endforeach()
  endif()
  foreach(i RANGE ${_last})
    # Each shard gets a display of its own (see scripts/with-xvfb).
    add_test(NAME ${name}/${i} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${QUARN_BIN_DIR})
    set_tests_properties(${name}/${i} PROPERTIES
      ENVIRONMENT "QUARN_TEST_TIME_LIMIT=${_timeout};GTEST_TOTAL_SHARDS=${QUARN_TEST_SHARDS};GTEST_SHARD_INDEX=${i}${_shard_filter}")
  endforeach()
endfunction()
