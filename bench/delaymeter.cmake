# The delay meter's buffer handler on offscreen Qt.
if(TARGET delaymeter_core AND TARGET vcl_testing)
  add_executable(bench_delaymeter bench_delaymeter.cpp)
  target_link_libraries(bench_delaymeter PRIVATE delaymeter_core vcl_testing win32_testing dsp_flags
                        benchmark::benchmark)
  target_include_directories(bench_delaymeter PRIVATE ${CMAKE_SOURCE_DIR}/tests/delaymeter)
endif()
