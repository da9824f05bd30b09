# The delay meter: its measurement (no class library, testable on its own), its window and the
# program Lagmeter.
add_library(delaymeter_measure STATIC LagMeasure.cpp)
target_include_directories(delaymeter_measure PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(delaymeter_measure PUBLIC vcl_base PRIVATE dsp_fir dsp_flags)

add_library(delaymeter_core STATIC LagmeterU.cpp)
target_include_directories(delaymeter_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(delaymeter_core PUBLIC delaymeter_measure show_wave_error platform_vcl
                      platform_win32)

add_executable(Lagmeter main.cpp)
target_link_libraries(Lagmeter PRIVATE delaymeter_core)

ionarvo_help_pages(Lagmeter ${CMAKE_SOURCE_DIR}/help/Lgmhelp.html)
