# bench_receiver: the signal processor on a synthesized receiver signal.
if(NOT TARGET test_synth)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/synth ${CMAKE_BINARY_DIR}/bench/synth)
endif()
add_executable(bench_receiver bench_receiver.cpp)
target_include_directories(bench_receiver PRIVATE ${CMAKE_SOURCE_DIR}/tests/sp)
target_compile_options(bench_receiver PRIVATE ${IONARVO_DSP_FLAGS})
target_link_libraries(bench_receiver PRIVATE receiver_core test_synth benchmark::benchmark)
