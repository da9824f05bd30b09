# Helpers shared by every folder.

# ionarvo_add_subdirs(dir...): add the folders that exist (areas land one by one).
function(ionarvo_add_subdirs)
  foreach(d IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# ionarvo_gtest(name SOURCES ... LIBS ... [QT]): a GoogleTest executable registered with CTest.
# QT runs it on Qt's offscreen platform.
function(ionarvo_gtest name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  if(IONARVO_FUZZ)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    IONARVO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/fixtures"
    IONARVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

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
# where its help command looks for them.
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
  add_custom_target(${target}_help DEPENDS ${copies})
  add_dependencies(${target} ${target}_help)
endfunction()
