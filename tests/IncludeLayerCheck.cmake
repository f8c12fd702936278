# Fails when a source file includes a project folder above its own layer.
#   cmake -DHV_ROOT=<source folder> -P IncludeLayerCheck.cmake
#   cmake -DHV_ROOT=<source folder> -DHV_SELF_TEST=ON -P IncludeLayerCheck.cmake
# The second form checks the check: it must refuse the fixture tree under tests/layers/ and name
# each file there that reaches up, and only those.
#
# Each folder's entry names the folders its files may include besides their own; arrows point
# down only. tests/ and bench/ may include every folder. A folder missing here is refused, so a
# new folder takes its place in the order before anything builds on it.
cmake_minimum_required(VERSION 3.25)
set(HV_LAYER_platform "")
set(HV_LAYER_platform/boundary platform)
set(HV_LAYER_platform/dialogs platform)
set(HV_LAYER_store/dataaccess platform platform/boundary)
set(HV_LAYER_store/datawidgets ${HV_LAYER_store/dataaccess} platform/dialogs store/dataaccess)
set(HV_LAYER_store ${HV_LAYER_store/dataaccess} store/dataaccess)
set(HV_LAYER_store/tools ${HV_LAYER_store} store)
set(HV_LAYER_core ${HV_LAYER_store} store)
set(HV_LAYER_reports/engine platform platform/boundary)
set(HV_LAYER_reports ${HV_LAYER_core} core platform/dialogs store/datawidgets reports/engine)
set(HV_LAYER_mainwindow ${HV_LAYER_reports} reports)
set(HV_LAYER_app ${HV_LAYER_mainwindow} mainwindow)
# The drawing tool of the pictures stands apart and includes nothing of the program.
set(HV_LAYER_resources "")

function(check_tree root result)
  set(refused "")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*.cpp" "${root}/*.h" "${root}/*.ui")
  foreach(file IN LISTS files)
    if(file MATCHES "^(tests|bench|build[^/]*)/")
      continue()
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT DEFINED "HV_LAYER_${folder}")
      list(APPEND refused "${file}: its folder \"${folder}\" has no place in the layer table")
      continue()
    endif()
    file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"|<header>")
    foreach(line IN LISTS lines)
      # Quoted includes and a form's custom widget headers name the project's folders.
      if(NOT line MATCHES "(#[ \t]*include[ \t]*\"|<header>)([^\"<]+)")
        continue()
      endif()
      set(included "${CMAKE_MATCH_2}")
      get_filename_component(target "${included}" DIRECTORY)
      if(target STREQUAL "" OR target STREQUAL folder OR NOT IS_DIRECTORY "${root}/${target}")
        continue()
      endif()
      if(NOT target IN_LIST "HV_LAYER_${folder}")
        list(APPEND refused "${file}: includes ${included}, above ${folder}")
      endif()
    endforeach()
  endforeach()
  set(${result} "${refused}" PARENT_SCOPE)
endfunction()

if(HV_SELF_TEST)
  set(fixture "${HV_ROOT}/tests/layers")
  check_tree("${fixture}" refused)
  list(JOIN refused "\n" shown)
  foreach(expected "reports/engine/Reach.h: includes store/L3Data.h"
                   "store/datawidgets/Reach.ui: includes mainwindow/FileListControls.h"
                   "widgets/Stray.h: its folder \"widgets\"")
    string(FIND "${shown}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "The layer check missed \"${expected}\"; it found:\n${shown}")
    endif()
  endforeach()
  list(LENGTH refused count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "The layer check refused more than the fixture's three faults:\n${shown}")
  endif()
  return()
endif()

check_tree("${HV_ROOT}" refused)
if(refused)
  list(JOIN refused "\n  " shown)
  message(FATAL_ERROR "Files that include a folder above their own:\n  ${shown}")
endif()
