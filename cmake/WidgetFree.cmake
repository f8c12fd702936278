# Keeps a library free of widgets: after each build of it, the build fails when the library's
# archive calls anything that Qt Widgets or Qt Print Support define (and the archive is removed,
# so the next build checks again).
#
# As a module:  hv_widget_free(<target>)
# As a script:  cmake -DHV_ARCHIVE=<lib.a> -DHV_FORBIDDEN=<a.so|b.so> -P WidgetFree.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND nm --undefined-only --format=posix "${HV_ARCHIVE}"
                  OUTPUT_VARIABLE undefined COMMAND_ERROR_IS_FATAL ANY)
  set(defined "")
  string(REPLACE "|" ";" libraries "${HV_FORBIDDEN}")
  foreach(library IN LISTS libraries)
    execute_process(COMMAND nm -D --defined-only --format=posix "${library}"
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND defined "${symbols}")
  endforeach()
  # posix format: "<name> <type> ...", one symbol a line; shared libraries add "@Qt_6" versions.
  string(REGEX MATCHALL "(^|\n)[^ \n@]+" defined "${defined}")
  list(TRANSFORM defined STRIP)
  string(REGEX MATCHALL "(^|\n)[^ \n]+ U" undefined "${undefined}")
  list(TRANSFORM undefined REPLACE "^\n?([^ ]+) U$" "\\1")
  list(REMOVE_DUPLICATES undefined)
  foreach(symbol IN LISTS defined)
    set("forbidden:${symbol}" 1)
  endforeach()
  set(found "")
  foreach(symbol IN LISTS undefined)
    if(DEFINED "forbidden:${symbol}")
      list(APPEND found "${symbol}")
    endif()
  endforeach()
  if(found)
    file(REMOVE "${HV_ARCHIVE}")
    list(JOIN found "\n  " shown)
    message(FATAL_ERROR "${HV_ARCHIVE} must not use widgets, but calls:\n  ${shown}")
  endif()
  return()
endif()

set(HV_WIDGET_FREE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(hv_widget_free target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DHV_ARCHIVE=$<TARGET_FILE:${target}>
            "-DHV_FORBIDDEN=$<TARGET_FILE:Qt6::Widgets>|$<TARGET_FILE:Qt6::PrintSupport>"
            -P ${HV_WIDGET_FREE_SCRIPT}
    COMMENT "Checking that ${target} uses no widgets"
    VERBATIM)
endfunction()
