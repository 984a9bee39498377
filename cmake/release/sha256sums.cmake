# CPack step before the archive is made: SHA256SUMS beside the staged files, one line per file
# ("<hash>  <path>", as sha256sum -c reads it), sorted by path.
file(GLOB_RECURSE files RELATIVE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(lines "")
foreach(f ${files})
  file(SHA256 ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${f} hash)
  string(APPEND lines "${hash}  ${f}\n")
endforeach()
file(WRITE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/SHA256SUMS "${lines}")
