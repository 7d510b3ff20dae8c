# orv_embed_version(<target> [DESCRIPTION <text>] [VERSION <a.b.c.d>] [VERSION_TEXT <text>] [LIBRARY])
#
# Puts the version record (platform/VersionRecord.h) into the target's binary, in the ELF
# section ".orv_version": the four version numbers (default: the project's version),
# the version text (default: the numbers), the product and company names, the target's
# description, internal name and file name. TVersionInfo reads it back.
function(orv_embed_version TARGET)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "LIBRARY" "DESCRIPTION;VERSION;VERSION_TEXT" "")
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT ARG_VERSION_TEXT)
    set(ARG_VERSION_TEXT ${ARG_VERSION})
  endif()
  string(REPLACE "." ";" _parts "${ARG_VERSION}")
  list(LENGTH _parts _count)
  if(NOT _count EQUAL 4)
    message(FATAL_ERROR "orv_embed_version: VERSION needs four numbers, not '${ARG_VERSION}'")
  endif()
  list(GET _parts 0 ORV_VR_MAJOR)
  list(GET _parts 1 ORV_VR_MINOR)
  list(GET _parts 2 ORV_VR_RELEASE)
  list(GET _parts 3 ORV_VR_BUILD)
  set(ORV_VR_TARGET ${TARGET})
  set(ORV_VR_FILETYPE 1)
  if(ARG_LIBRARY)
    set(ORV_VR_FILETYPE 2)
  endif()

  # Each text is its own C literal followed by "\0", so no escape runs into the next text.
  set(ORV_VR_STRINGS "")
  foreach(_pair
      "Comments=" "CompanyName=KVU" "FileDescription=${ARG_DESCRIPTION}" "FileVersion=${ARG_VERSION_TEXT}"
      "InternalName=${TARGET}" "LegalCopyright=Copyright (C) KVU" "LegalTrademarks="
      "OriginalFilename=$<TARGET_FILE_NAME:${TARGET}>" "ProductName=Orvandel"
      "ProductVersion=${ARG_VERSION_TEXT}")
    string(FIND "${_pair}" "=" _eq)
    string(SUBSTRING "${_pair}" 0 ${_eq} _name)
    math(EXPR _from "${_eq} + 1")
    string(SUBSTRING "${_pair}" ${_from} -1 _value)
    string(REPLACE "\\" "\\\\" _value "${_value}")
    string(REPLACE "\"" "\\\"" _value "${_value}")
    string(APPEND ORV_VR_STRINGS " \"${_name}\" \"\\0\" \"${_value}\" \"\\0\"")
  endforeach()

  set(_dir ${CMAKE_BINARY_DIR}/version)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/OrvVersionRecord.cpp.in ${_dir}/${TARGET}_version.cpp.in @ONLY)
  file(GENERATE OUTPUT ${_dir}/${TARGET}_version.cpp INPUT ${_dir}/${TARGET}_version.cpp.in)
  target_sources(${TARGET} PRIVATE ${_dir}/${TARGET}_version.cpp)
  target_include_directories(${TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
