# The flags of the tests' own code: compiled for a quick build, while the code under
# test keeps its flags. -fPIC for every test file, as Qt asks of the files that use it,
# so that all of them can share the precompiled headers.
function(xlumo_test_code_options target)
  target_compile_options(${target} PRIVATE -O0 -fPIC)
endfunction()

# ccache caches compilations with a precompiled header only when told to.
function(xlumo_test_pch_launcher target)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# The precompiled headers of the suites, built once: one set for every suite, and one
# with Qt's for the suites that paint (GUI). A suite takes them over from these
# programs, which have its flags and nothing else.
# xlumo_test_pch(<name> [GUI])
function(xlumo_test_pch name)
  cmake_parse_arguments(P "GUI" "" "" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/precompiled_headers.cpp)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest)
  xlumo_test_code_options(${name})
  set(pch <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <functional> <memory>)
  if(P_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    list(APPEND pch <QApplication> <QImage> <QPainter> <QString> <QWidget>)
  endif()
  target_precompile_headers(${name} PRIVATE ${pch})
  xlumo_test_pch_launcher(${name})
endfunction()

# xlumo_gtest(<name> SOURCES <files...> LIBS <targets...> [GUI] [NO_MAIN] [SERIAL] [ISOLATED <suites...>|ALL])
# One GoogleTest executable per folder of code, registered with CTest test by test.
# The cases of a test suite share one process; the suites named in ISOLATED (ALL: every
# suite) and death tests run one process per case, for cases that need a fresh process.
# SERIAL: the cases run while no other test runs, for timings that a busy machine spoils.
# GUI suites run on Qt's offscreen platform. NO_MAIN: the suite brings its own main(),
# which calls the quieting functions of tests/support/TestOutput.h as test_main.cpp does.
function(xlumo_gtest name)
  cmake_parse_arguments(T "GUI;NO_MAIN;SERIAL" "" "SOURCES;LIBS;ISOLATED" ${ARGN})
  if(NOT T_NO_MAIN)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The mains quiet the DICOM toolkit's log (tests/support/TestOutput.h).
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest DCMTK::oflog)
  xlumo_test_code_options(${name})
  # Helpers that suites of several folders share.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # The headers every test file parses, precompiled once for all suites.
  if(T_GUI)
    target_precompile_headers(${name} REUSE_FROM xlumo_test_gui_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM xlumo_test_pch)
  endif()
  xlumo_test_pch_launcher(${name})
  target_compile_definitions(${name} PRIVATE
    XLUMO_BIN_DIR="${XLUMO_BIN_DIR}"
    XLUMO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests"
    XLUMO_XVFB_SESSION="${PROJECT_SOURCE_DIR}/tests/support/xvfb-session")
  # What every process of the suite gets: the program folder, and the offscreen
  # platform for GUI suites.
  set(props "ENVIRONMENT [==[XLUMO_BIN_DIR=${XLUMO_BIN_DIR}]==]")
  if(T_GUI)
    string(APPEND props " ENVIRONMENT_MODIFICATION [==[QT_QPA_PLATFORM=set:offscreen]==]")
  endif()
  if(T_SERIAL)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()
  # The cases are listed when CTest starts, again only after the program or the listing changed
  # (cmake/XlumoTestDiscovery.cmake).
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_exe [==[$<TARGET_FILE:${name}>]==])
set(_working_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_ctest_file [==[${ctest_file}]==])
set(_results [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_results]==])
set(_runner [==[${PROJECT_SOURCE_DIR}/tests/support/gtest-group]==])
set(_isolated [==[${T_ISOLATED}]==])
set(_props [===[${props}]===])
set(_group_timeout 1200)
# A screen case of the sanitizer build took nearly 300 s with twice as many entries as cores.
set(_case_timeout 600)
if(NOT EXISTS \"\${_exe}\")
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
elseif(NOT EXISTS \"\${_ctest_file}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_ctest_file}\" OR
       [==[${include_file}]==] IS_NEWER_THAN \"\${_ctest_file}\" OR
       [==[${PROJECT_SOURCE_DIR}/cmake/XlumoTestDiscovery.cmake]==] IS_NEWER_THAN \"\${_ctest_file}\")
  include([==[${PROJECT_SOURCE_DIR}/cmake/XlumoTestDiscovery.cmake]==])
  include(\"\${_ctest_file}\")
else()
  include(\"\${_ctest_file}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
