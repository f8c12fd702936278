# Puts files next to the program as an installer would, but only where no file of that name is
# there yet: an operator's edited template is never replaced.
#
# As a module:  hv_install_if_missing(<target> DESTINATION <dir> FILES <file>...)
#               adds a target, built every time, that copies each missing file.
# As a script:  cmake -DHV_DESTINATION=<dir> -DHV_FILES=<a|b|...> -P InstallIfMissing.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" files "${HV_FILES}")
  file(MAKE_DIRECTORY "${HV_DESTINATION}")
  foreach(src IN LISTS files)
    get_filename_component(name "${src}" NAME)
    set(dst "${HV_DESTINATION}/${name}")
    if(NOT EXISTS "${dst}")
      # Copy beside it first, then rename without replacing, so a half-copied file is never seen.
      file(COPY_FILE "${src}" "${dst}.part")
      file(RENAME "${dst}.part" "${dst}" NO_REPLACE RESULT renamed)
      # NO_REPLACE links the new name; the temporary name may stay behind.
      file(REMOVE "${dst}.part")
      if(renamed STREQUAL "0")
        message(STATUS "Installed ${name}")
      endif()
    endif()
  endforeach()
  return()
endif()

set(HV_INSTALL_IF_MISSING_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(hv_install_if_missing target)
  cmake_parse_arguments(ARG "" "DESTINATION" "FILES" ${ARGN})
  list(JOIN ARG_FILES "|" joined)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} "-DHV_DESTINATION=${ARG_DESTINATION}" "-DHV_FILES=${joined}"
            -P "${HV_INSTALL_IF_MISSING_SCRIPT}"
    VERBATIM
    SOURCES ${ARG_FILES})
endfunction()
