# The widget check itself: it refuses the message boxes' archive (naming a QMessageBox call) and
# passes the platform library's. Run on copies, since a refused archive is removed.
function(check archive expect_refused)
  get_filename_component(name "${archive}" NAME)
  set(copy "${HV_WORK_DIR}/widgetfree-${name}")
  file(COPY_FILE "${archive}" "${copy}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DHV_ARCHIVE=${copy} "-DHV_FORBIDDEN=${HV_FORBIDDEN}"
                          -P ${HV_SCRIPT}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  file(REMOVE "${copy}")
  if(expect_refused AND (result EQUAL 0 OR NOT errors MATCHES "QMessageBox"))
    message(FATAL_ERROR "${name} was not refused:\n${errors}")
  elseif(NOT expect_refused AND NOT result EQUAL 0)
    message(FATAL_ERROR "${name} was refused:\n${errors}")
  endif()
endfunction()
check("${HV_WIDGETS_ARCHIVE}" TRUE)
check("${HV_CLEAN_ARCHIVE}" FALSE)
