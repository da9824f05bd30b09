# The receiver's windows (class library units) and the program chirps.
# Units join the library as their sources appear.
if(NOT TARGET platform_vcl OR NOT TARGET show_wave_error)
  return()
endif()

set(WINDOW_UNITS ChirpsMain ChirpsU ChDetU ChStatsU ChirpWFU ChWFDlgU ChConfigU ChPerDlgU ChParamU ChAboutU
    ChSlowU)
# The main window's unit keeps its capture loop and its settings in files of their own.
set(ChirpsU_PARTS ChirpsCapture ChirpsSettings)
set(WINDOW_SOURCES)
foreach(unit IN LISTS WINDOW_UNITS)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.cpp)
    list(APPEND WINDOW_SOURCES ${unit}.cpp)
    foreach(part IN LISTS ${unit}_PARTS)
      list(APPEND WINDOW_SOURCES ${part}.cpp)
    endforeach()
  endif()
endforeach()
if(NOT WINDOW_SOURCES)
  return()
endif()

add_library(receiver_windows STATIC ${WINDOW_SOURCES})
target_include_directories(receiver_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(receiver_windows PUBLIC receiver_core show_wave_error platform_vcl
                      platform_win32)

if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  return()
endif()

add_executable(chirps main.cpp)
target_link_libraries(chirps PRIVATE receiver_windows)

ionarvo_help_pages(chirps ${CMAKE_SOURCE_DIR}/help/Ionarvoh.html)
