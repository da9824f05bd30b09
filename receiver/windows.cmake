# The receiver's windows (class library units) and the program chirps. The main window's unit
# keeps its capture loop and its settings in files of their own.
add_library(receiver_windows STATIC
  ChirpsMain.cpp ChirpsU.cpp ChirpsCapture.cpp ChirpsSettings.cpp ChDetU.cpp ChStatsU.cpp
  ChirpWFU.cpp ChWFDlgU.cpp ChConfigU.cpp ChPerDlgU.cpp ChParamU.cpp ChAboutU.cpp ChSlowU.cpp)
target_include_directories(receiver_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(receiver_windows PUBLIC receiver_core show_wave_error platform_vcl
                      platform_win32)

add_executable(chirps main.cpp)
target_link_libraries(chirps PRIVATE receiver_windows)

ionarvo_help_pages(chirps ${CMAKE_SOURCE_DIR}/help/Ionarvoh.html)
