# CLI11 and toml++ for the MinGW build of tovrin-sim, from the build machine's headers. Only
# their own folders are put on the include path (not /usr/include, whose C library headers
# would shadow MinGW's).
set(TOVRIN_HOST_INCLUDE /usr/include CACHE PATH "Folder holding the CLI and toml++ headers")
set(tovrin_header_links ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir CLI toml++)
  if(NOT EXISTS ${TOVRIN_HOST_INCLUDE}/${dir})
    message(FATAL_ERROR "${TOVRIN_HOST_INCLUDE}/${dir} is missing (libcli11-dev, libtomlplusplus-dev)")
  endif()
  file(MAKE_DIRECTORY ${tovrin_header_links})
  file(CREATE_LINK ${TOVRIN_HOST_INCLUDE}/${dir} ${tovrin_header_links}/${dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${tovrin_header_links})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${tovrin_header_links}
  INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
