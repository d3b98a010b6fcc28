# Read by cpack before it packs: the package's dependencies on shared libraries, from
# dpkg-shlibdeps over the installed programs and the native library. (CPack's own
# dependency scan would also add ldconfig calls for the private library folder
# lib/tolvex, maintainer scripts that the package does not need.)
set(work "${CPACK_TOLVEX_BINARY_DIR}/package/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
file(READ "${CPACK_TOLVEX_BINARY_DIR}/package/elf-files" elf_files)
execute_process(COMMAND dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found RESULT_VARIABLE failed
  ERROR_VARIABLE problems)
file(REMOVE_RECURSE "${work}")
if(failed)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${problems}")
endif()
string(REGEX REPLACE "^shlibs:Depends=([^\n]*)\n?$" "\\1" shared "${found}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${shared}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
