# Registers the cases of one GoogleTest program with CTest; included by CTest before it
# runs the tests (the program's include file sets the variables below), and again only
# when the program, its settings or this file are newer than its list.
#
# Every case keeps a CTest entry of its own, named as GoogleTest names it. The cases of
# one test suite run together in one process (an entry "group:<program>:<suite>" that the
# cases' entries require), and each case's entry reports that case's verdict and output
# (tests/support/gtest-group). A suite named in _isolated (or every suite, for ALL) and
# every death test run one process per case.
#
# Variables: _exe, _working_dir, _ctest_file, _results, _runner, _isolated, _props
# (the properties of a process, as text for set_tests_properties), _group_timeout,
# _case_timeout.

cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)

function(xlumo_discover_gtests)
  # The programs that start an application when they only list their cases need no
  # display; CTest's own environment is left as it was.
  set(had_platform FALSE)
  if(DEFINED ENV{QT_QPA_PLATFORM})
    set(had_platform TRUE)
    set(platform "$ENV{QT_QPA_PLATFORM}")
  endif()
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(
    COMMAND "${_exe}" --gtest_list_tests
    WORKING_DIRECTORY "${_working_dir}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(had_platform)
    set(ENV{QT_QPA_PLATFORM} "${platform}")
  else()
    unset(ENV{QT_QPA_PLATFORM})
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${_exe} (${result}):\n${output}${errors}")
  endif()

  get_filename_component(program "${_exe}" NAME)
  file(MAKE_DIRECTORY "${_results}")
  string(REPLACE "\n" ";" lines "${output}")
  set(script "")
  set(suite "")
  set(groups "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT line MATCHES "^  ([^ ]+)" OR suite STREQUAL "")
      continue()
    endif()
    set(name "${suite}.${CMAKE_MATCH_1}")
    set(entry "[==[${name}]==]")
    string(REGEX REPLACE "^[^/]*/" "" plain_suite "${suite}")
    if(name MATCHES "(^|[./])DISABLED_")
      string(APPEND script "add_test(${entry} \"${_exe}\" [==[--gtest_filter=${name}]==])\n"
                           "set_tests_properties(${entry} PROPERTIES DISABLED TRUE)\n")
    elseif(_isolated STREQUAL "ALL" OR plain_suite IN_LIST _isolated OR plain_suite MATCHES "DeathTest$")
      # Programs whose every case is isolated run the real viewer for many seconds: they
      # start first, so that no long case is left running alone at the end.
      if(_isolated STREQUAL "ALL")
        set(cost 1000)
      else()
        set(cost 10)
      endif()
      string(APPEND script "add_test(${entry} \"${_exe}\" [==[--gtest_filter=${name}]==])\n"
                           "set_tests_properties(${entry} PROPERTIES ${_props} TIMEOUT ${_case_timeout}"
                           " WORKING_DIRECTORY \"${_working_dir}\" SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] COST ${cost})\n")
    else()
      string(MAKE_C_IDENTIFIER "${suite}" group)
      if(NOT group IN_LIST groups)
        list(APPEND groups "${group}")
        set(cases_${group} "")
        set(count_${group} 0)
      endif()
      string(APPEND cases_${group} "${name}\n")
      math(EXPR count_${group} "${count_${group}} + 1")
      string(REPLACE "/" "%2F" file_name "${name}")
      string(APPEND script "add_test(${entry} bash \"${_runner}\" check [==[${_results}/${file_name}]==])\n"
                           "set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED ${program}.${group}"
                           " SKIP_RETURN_CODE 77 TIMEOUT 30)\n")
    endif()
  endforeach()

  foreach(group IN LISTS groups)
    set(cases "${_results}/${group}.cases")
    file(WRITE "${cases}" "${cases_${group}}")
    set(entry "[==[group:${program}:${group}]==]")
    string(APPEND script "add_test(${entry} bash \"${_runner}\" run \"${_exe}\" \"${_results}\" \"${cases}\""
                         " ${_group_timeout} ${_case_timeout})\n"
                         "set_tests_properties(${entry} PROPERTIES ${_props} FIXTURES_SETUP ${program}.${group}"
                         " WORKING_DIRECTORY \"${_working_dir}\" TIMEOUT 3600 COST ${count_${group}})\n")
  endforeach()
  file(WRITE "${_ctest_file}" "${script}")
endfunction()

xlumo_discover_gtests()
cmake_policy(POP)
