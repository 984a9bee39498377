# The release packages, made by CPack from what these rules install (scripts/package):
#   - the 64-bit Windows build: tovrin-<version>-windows.zip with both DLLs (the 32-bit one
#     from its own build, TOVRIN_X86_DLL), tovrin-sim.exe, the commented Ats.ini, the examples,
#     the author documents as Markdown and as HTML, a read-me, the licence, the changelog and
#     SHA256SUMS;
#   - the Linux build: tovrin-<version>-linux.tar.gz with tovrin-sim, libtovrin_ats.so, the
#     examples and the documents, for checking lines in a CI system.
set(tovrin_release_docs beacons panels-and-sounds configuration simulator routes vehicles cab-keys)

set(tovrin_release_windows FALSE)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND TARGET tovrin-sim)
  set(tovrin_release_windows TRUE)
endif()
if(NOT tovrin_release_windows AND (WIN32 OR CMAKE_CROSSCOMPILING))
  return()  # the 32-bit build only gives its DLL to the 64-bit build's package
endif()

# Each document as one self-contained HTML page, links between them pointing at the pages.
find_program(TOVRIN_CMARK NAMES cmark-gfm DOC "Markdown converter for the release's HTML pages")
set(tovrin_doc_pages "")
if(TOVRIN_CMARK)
  foreach(doc ${tovrin_release_docs})
    set(page ${PROJECT_BINARY_DIR}/docs-html/${doc}.html)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DCMARK=${TOVRIN_CMARK} -DINPUT=${PROJECT_SOURCE_DIR}/docs/${doc}.md
              -DOUTPUT=${page} -P ${CMAKE_CURRENT_LIST_DIR}/markdown_page.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/${doc}.md ${CMAKE_CURRENT_LIST_DIR}/markdown_page.cmake
              ${CMAKE_CURRENT_LIST_DIR}/page.css
      VERBATIM)
    list(APPEND tovrin_doc_pages ${page})
  endforeach()
  add_custom_target(tovrin_doc_pages ALL DEPENDS ${tovrin_doc_pages})
endif()

if(tovrin_release_windows)
  set(TOVRIN_X86_DLL ${PROJECT_SOURCE_DIR}/build-win32/tovrin_ats_x86.dll
      CACHE FILEPATH "The 32-bit DLL (preset windows-x86) the Windows package carries")
  set(tovrin_docs docs)
  install(TARGETS tovrin_ats tovrin-sim RUNTIME DESTINATION . LIBRARY DESTINATION .)
  # The package's files carry no symbols (the static check reads them from the build's DLL).
  find_program(TOVRIN_X86_STRIP i686-w64-mingw32-strip REQUIRED)
  install(CODE "
    if(NOT EXISTS \"${TOVRIN_X86_DLL}\")
      message(FATAL_ERROR \"${TOVRIN_X86_DLL} is missing: build the preset windows-x86 first\")
    endif()
    execute_process(COMMAND ${TOVRIN_X86_STRIP} -o
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tovrin_ats_x86.dll\"
                            \"${TOVRIN_X86_DLL}\" COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${PROJECT_SOURCE_DIR}/examples/Ats.ini DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tovrin-${PROJECT_VERSION}-windows)
else()
  set(tovrin_docs share/doc/tovrin)
  # The simulator finds the library beside itself (see its --plugin default).
  install(TARGETS tovrin_ats tovrin-sim RUNTIME DESTINATION bin LIBRARY DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/README.txt DESTINATION .)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME tovrin-${PROJECT_VERSION}-linux)
endif()

# The examples keep their layout: scenarios name their route files by relative paths.
if(tovrin_release_windows)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
else()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/tovrin/examples)
endif()
foreach(doc ${tovrin_release_docs})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/${doc}.md DESTINATION ${tovrin_docs})
endforeach()
if(TOVRIN_CMARK)
  install(FILES ${tovrin_doc_pages} DESTINATION ${tovrin_docs})
else()
  install(CODE "message(FATAL_ERROR \"the HTML pages need cmark-gfm (scripts/deps release)\")")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)

set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VENDOR "the Tovrin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cab-equipment plug-in for a train-driving simulator")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
