# One library per subsystem. Each sees only its own headers and those of the libraries it links,
# so an include that goes up a layer fails to compile:
#   platform (the services)  <-  settings, tray  <-  windows  <-  app  <-  adapters, entry points
# A layer's headers are offered from a folder of their own, under the subsystem's name, so
# "settings/interval.h" is found only where settings is linked. Each there is a one-line header
# that includes the source (no links: an account without that right can configure too, and
# errors point at the source).
function(vextorin_layer_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CONFIGURE OUTPUT ${root}/${folder}/${name} CONTENT "#include \"${header}\"\n" @ONLY)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

add_library(vextorin_platform INTERFACE)
vextorin_layer_headers(vextorin_platform platform)

add_library(vextorin_settings STATIC src/settings/interval.cpp src/settings/settings_file.cpp)
vextorin_layer_headers(vextorin_settings settings)
target_link_libraries(vextorin_settings PUBLIC vextorin_platform)

add_library(vextorin_tray STATIC src/tray/module1.cpp)
vextorin_layer_headers(vextorin_tray tray)
target_link_libraries(vextorin_tray PUBLIC vextorin_platform)

add_library(vextorin_windows STATIC
  src/windows/form1.cpp
  src/windows/form1_lifecycle.cpp
  src/windows/splash.cpp)
vextorin_layer_headers(vextorin_windows windows)
target_link_libraries(vextorin_windows PUBLIC vextorin_settings vextorin_tray)

add_library(vextorin_app STATIC src/app/launcher.cpp src/app/folder_claim.cpp)
vextorin_layer_headers(vextorin_app app)
target_link_libraries(vextorin_app PUBLIC vextorin_windows)

# The whole core, for the adapters, the tests and the benchmarks.
add_library(vextorin_core INTERFACE)
target_link_libraries(vextorin_core INTERFACE vextorin_app)

if(WIN32)
  foreach(layer settings tray windows app)
    target_compile_options(vextorin_${layer} PRIVATE ${VEXTORIN_WINDOWS_FLAGS})
  endforeach()
endif()

# Proof that the layers hold: each file below includes a header its layer must not see, and its
# build has to fail for want of that header (tests/CMakeLists.txt runs them).
set(VEXTORIN_LAYER_CHECKS
  "platform|settings/interval.h"
  "settings|tray/module1.h"
  "settings|windows/form1.h"
  "tray|settings/interval.h"
  "windows|app/launcher.h"
  "windows|platform/qt/services_qt.h"
  "app|platform/win32/services_win.h")
set(VEXTORIN_LAYER_CHECK_TARGETS)
foreach(check IN LISTS VEXTORIN_LAYER_CHECKS)
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 layer)
  list(GET parts 1 header)
  string(MAKE_C_IDENTIFIER "${layer}_sees_${header}" name)
  set(source ${CMAKE_BINARY_DIR}/layer_checks/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(layer_check_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(layer_check_${name} PRIVATE vextorin_${layer})
  list(APPEND VEXTORIN_LAYER_CHECK_TARGETS "layer_check_${name}|${header}")
endforeach()
