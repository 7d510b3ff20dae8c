# orv_automoc(<target> <sources>...)
# Switches AUTOMOC on for a target whose sources come from a glob. With Ninja, the moc step
# re-runs only when a file it already knows changes, so a header added later (a new
# Q_OBJECT class) would be missed until the build folder is wiped. A list of the sources,
# rewritten only when it changes, is made a dependency of the moc step.
function(orv_automoc TARGET)
  set(_list "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_sources.txt")
  string(REPLACE ";" "\n" _content "${ARGN}")
  file(CONFIGURE OUTPUT "${_list}" CONTENT "${_content}\n")
  set_target_properties(${TARGET} PROPERTIES AUTOMOC ON AUTOGEN_TARGET_DEPENDS "${_list}")
endfunction()
