include(GoogleTest)

# xlumo_gtest(<name> SOURCES <files...> LIBS <targets...> [GUI] [NO_MAIN])
# One GoogleTest executable per folder of code, registered with CTest test by test.
# GUI suites run on Qt's offscreen platform. NO_MAIN: the suite brings its own main(),
# which calls the quieting functions of tests/support/TestOutput.h as test_main.cpp does.
function(xlumo_gtest name)
  cmake_parse_arguments(T "GUI;NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_NO_MAIN)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The mains quiet the DICOM toolkit's log (tests/support/TestOutput.h).
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest DCMTK::oflog)
  # Helpers that suites of several folders share.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # The headers every test file parses, precompiled once per suite.
  set(pch <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <functional> <memory>)
  if(T_GUI)
    list(APPEND pch <QApplication> <QImage> <QPainter> <QString> <QWidget>)
  endif()
  target_precompile_headers(${name} PRIVATE ${pch})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    # ccache caches compilations with a precompiled header only when told to.
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
  target_compile_definitions(${name} PRIVATE
    XLUMO_BIN_DIR="${XLUMO_BIN_DIR}"
    XLUMO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests"
    XLUMO_XVFB_SESSION="${PROJECT_SOURCE_DIR}/tests/support/xvfb-session")
  # One variable per property: the discovery splits a list value into separate
  # arguments, which would leave all but the first unset.
  set(properties ENVIRONMENT "XLUMO_BIN_DIR=${XLUMO_BIN_DIR}")
  if(T_GUI)
    list(APPEND properties ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties} TIMEOUT 300)
endfunction()
