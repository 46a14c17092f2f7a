include(GoogleTest)

# xlumo_gtest(<name> SOURCES <files...> LIBS <targets...> [GUI] [NO_MAIN])
# One GoogleTest executable per folder of code, registered with CTest test by test.
# GUI suites run on Qt's offscreen platform. NO_MAIN: the suite brings its own main().
function(xlumo_gtest name)
  cmake_parse_arguments(T "GUI;NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock)
  # Helpers that suites of several folders share.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest)
  endif()
  target_compile_definitions(${name} PRIVATE
    XLUMO_BIN_DIR="${XLUMO_BIN_DIR}"
    XLUMO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests")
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
