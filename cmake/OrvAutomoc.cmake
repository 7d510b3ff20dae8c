# orv_automoc(<target> <sources>...)
# Switches AUTOMOC on for a target whose sources come from a glob. With Ninja the moc step
# re-runs only when a file it already knows changes, so a header added later (a new
# Q_OBJECT class) would be missed until the build folder is wiped. When the source list
# differs from the one of the last configure, the moc step's stamp is removed so that it
# runs again.
function(orv_automoc TARGET)
  set(_list "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_sources.txt")
  string(REPLACE ";" "\n" _content "${ARGN}")
  set(_old "")
  if(EXISTS "${_list}")
    file(READ "${_list}" _old)
  endif()
  if(NOT _old STREQUAL "${_content}\n")
    file(WRITE "${_list}" "${_content}\n")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_autogen/timestamp")
  endif()
  set_target_properties(${TARGET} PROPERTIES AUTOMOC ON)
endfunction()
