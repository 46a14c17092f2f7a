# Closing windows as a desktop does, and a desktop panel, for the screen tests under a
# window manager (tests/support/openbox-session): included by the suites that use it,
# defined once.
if(NOT TARGET close-window)
  add_executable(close-window ${CMAKE_CURRENT_LIST_DIR}/close_window.cpp)
  set_target_properties(close-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/bin)
  target_link_libraries(close-window PRIVATE PkgConfig::XCB)
  # A desktop panel along the top of the screen that keeps its strip.
  add_executable(desktop-panel ${CMAKE_CURRENT_LIST_DIR}/desktop_panel.cpp)
  set_target_properties(desktop-panel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/bin)
  target_link_libraries(desktop-panel PRIVATE PkgConfig::XCB)
endif()
