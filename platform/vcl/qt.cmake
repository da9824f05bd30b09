# platform_vcl: the class library's application, forms, controls, dialogs and graphics on
# Qt 6 Widgets. vcl_testing: the scripted dialog host and form rendering for tests.
add_library(platform_vcl STATIC
  application.cpp posting.cpp help.cpp dialogs.cpp qtdialoghost.cpp
  graphics.cpp canvas.cpp bitmap.cpp
  controls.cpp forms.cpp
  classicstyle.cpp
  label.cpp edit.cpp button.cpp groupbox.cpp combobox.cpp listbox.cpp memo.cpp
  panel.cpp shape.cpp image.cpp radiogroup.cpp
  trackbar.cpp stringgrid.cpp menus.cpp spinedit.cpp gauge.cpp)
target_include_directories(platform_vcl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform_vcl PUBLIC vcl_base platform_win32 Qt6::Widgets)

add_library(vcl_testing STATIC testing/scripted_dialog_host.cpp testing/form_render.cpp)
target_include_directories(vcl_testing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testing)
target_link_libraries(vcl_testing PUBLIC platform_vcl)
target_compile_definitions(vcl_testing PRIVATE IONARVO_RENDER_DIR="${CMAKE_BINARY_DIR}/renders")
