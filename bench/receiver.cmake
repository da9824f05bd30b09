# bench_receiver: the signal processor on a synthesized receiver signal, and the main window's
# whole per-buffer handler on the offscreen platform.
if(NOT TARGET test_synth)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/synth ${CMAKE_BINARY_DIR}/bench/synth)
endif()
if(NOT TARGET test_support)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/bench/support)
endif()
add_executable(bench_receiver bench_receiver.cpp)
target_include_directories(bench_receiver PRIVATE ${CMAKE_SOURCE_DIR}/tests/sp)
target_link_libraries(bench_receiver PRIVATE receiver_core dsp_fir dsp_flags win32_testing test_synth
                      test_support benchmark::benchmark)
if(TARGET receiver_windows AND TARGET vcl_testing)
  # The nine forms are put away as the window tests do it.
  if(TARGET receiver_test_forms)
    target_link_libraries(bench_receiver PRIVATE receiver_test_forms)
  else()
    target_sources(bench_receiver PRIVATE ${CMAKE_SOURCE_DIR}/tests/receiver/receiver_forms.cpp)
    target_include_directories(bench_receiver PRIVATE ${CMAKE_SOURCE_DIR}/tests/receiver)
  endif()
  target_link_libraries(bench_receiver PRIVATE receiver_windows vcl_testing)
  target_compile_definitions(bench_receiver PRIVATE BENCH_WINDOWS)
endif()
