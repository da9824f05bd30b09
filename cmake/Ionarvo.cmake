# Helpers shared by every folder.

# Which suites a build registers. A sanitizer build runs only the suites it is for: a suite
# left out is not built by default either.
set(IONARVO_SUITES_WITH "" CACHE STRING
    "Register only the suites that carry one of these labels (empty: every suite)")
set(IONARVO_SUITES_WITHOUT "" CACHE STRING "Leave out the suites that carry one of these labels")

# ionarvo_gtest(name SOURCES ... LIBS ... [QT] [LABELS ...] [INCLUDES ...] [OPTIONS ...]
#               [DEFINES ...] [DEPENDS ...]): a GoogleTest executable registered with CTest.
# QT runs it on Qt's offscreen platform. LABELS mark every test of the executable:
#   realtime  takes real time (a sound server, the wall clock); left out of the quick run
#   soak      hours of synthesized input; left out of the quick run
#   threads   runs threads of its own or the capture thread; the ThreadSanitizer run takes it
# A test that needs real time goes into an executable of its own with LABELS realtime.
function(ionarvo_gtest name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS;INCLUDES;OPTIONS;DEFINES;DEPENDS" ${ARGN})
  if(IONARVO_FUZZ)
    return()
  endif()
  set(registered ${IONARVO_TESTS})
  if(IONARVO_SUITES_WITH)
    set(registered FALSE)
    foreach(label IN LISTS T_LABELS)
      if(label IN_LIST IONARVO_SUITES_WITH)
        set(registered TRUE)
      endif()
    endforeach()
  endif()
  foreach(label IN LISTS T_LABELS)
    if(label IN_LIST IONARVO_SUITES_WITHOUT)
      set(registered FALSE)
    endif()
  endforeach()

  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  # test_main: the point as the decimal separator before every test, whatever the user's locale.
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock test_main)
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  target_compile_options(${name} PRIVATE ${T_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    IONARVO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/fixtures"
    IONARVO_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ${T_DEFINES})
  foreach(dependency IN LISTS T_DEPENDS)
    add_dependencies(${name} ${dependency})
  endforeach()
  if(NOT registered)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  set(properties)
  set(environment)
  if(T_QT)
    set(environment "QT_QPA_PLATFORM=offscreen")
    set(properties PROPERTIES ENVIRONMENT ${environment})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The quick suites' programs, each also run whole as one process (scripts/run-whole.sh): the
  # program, its working directory and environment, as CTest runs its tests.
  if(NOT "realtime" IN_LIST T_LABELS AND NOT "soak" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY IONARVO_WHOLE_RUNS
      "$<TARGET_FILE:${name}>\t${CMAKE_CURRENT_BINARY_DIR}\t${environment}")
  endif()
  if(T_LABELS)
    # Set once the discovered tests are known (the discovery's own properties take one value).
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    set(cost)
    if("realtime" IN_LIST T_LABELS OR "soak" IN_LIST T_LABELS)
      set(cost " COST 1000") # started first, so the short suites run beside them
    endif()
    file(WRITE ${script} "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${cost})\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# <build tree>/whole-runs.txt: a line per program of the quick suites, fields apart by tabs.
function(ionarvo_write_whole_runs)
  get_property(runs GLOBAL PROPERTY IONARVO_WHOLE_RUNS)
  list(JOIN runs "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/whole-runs.txt CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ionarvo_write_whole_runs)

# ionarvo_fuzz(name SOURCES ... LIBS ...): a libFuzzer target, built only in the fuzz build,
# run by CTest for a bounded time with its seed corpus folder (if any) next to the source.
set(IONARVO_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")
function(ionarvo_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT IONARVO_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(corpus_args)
  if(F_CORPUS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${work})
    set(corpus_args ${work} ${F_CORPUS})
  endif()
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${IONARVO_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
            -print_final_stats=0 ${corpus_args})
endfunction()

# ionarvo_help_pages(target page...): copies the help pages into help/ beside the program,
# where its help command looks for them in the build tree, and installs them into the help
# folder of the data folder, where an installed program looks.
function(ionarvo_help_pages target)
  set(copies)
  foreach(page IN LISTS ARGN)
    get_filename_component(page_name ${page} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/help/${page_name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/help
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${copy}
      DEPENDS ${page}
      COMMENT "Help page ${page_name}")
    list(APPEND copies ${copy})
  endforeach()
  install(FILES ${ARGN} DESTINATION ${IONARVO_INSTALL_HELPDIR})
  add_custom_target(${target}_help DEPENDS ${copies})
  add_dependencies(${target} ${target}_help)
endfunction()

# ionarvo_install_program(target): installs the program into the programs' folder. Stripped (by
# cpack, or cmake --install --strip), it also loses the compiler's notes, as Debian strips.
function(ionarvo_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(dir \"${CMAKE_INSTALL_BINDIR}\")
      cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${dir}/$<TARGET_FILE_NAME:${target}>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
