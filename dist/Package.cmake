# make package: a Debian package of the installed tree under /usr. Its dependencies are the
# shared libraries the programs link (found by dpkg-shlibdeps), the Java runtime the host
# runs on and the fonts the screen draws its Korean texts with; nothing to build with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Tolvex developers <tolvex-dev@example.org>" CACHE STRING
  "The package's maintainer")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/PackageDepends.cmake)
set(CPACK_TOLVEX_BINARY_DIR ${PROJECT_BINARY_DIR})
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/elf-files CONTENT
  "$<TARGET_FILE:tolvex>;$<TARGET_FILE:tolvex-devserver>;$<TARGET_FILE:tolvex-cli>;$<TARGET_FILE:tolvex-layout>")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openjdk-17-jre-headless | java17-runtime-headless, fonts-nanum")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator console for a voice-promotion call service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The operator of a voice-promotion call service watches and steers it
with Tolvex: log in, see whether the service runs, the money left and
the call requests pending and done, start and stop the service, call a
requester back and choose the number calls are transferred to.
.
This package holds the desktop application (tolvex), a development
server that speaks the service's protocol on loopback
(tolvex-devserver) with demonstration data, a command-line client of
the protocol (tolvex-cli) and a checker and renderer of the screen's
layout file (tolvex-layout).")

# The documentation every Debian package carries: the copyright and a changelog.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/changelog > ${changelog}
  DEPENDS changelog VERBATIM)
add_custom_target(tolvex_changelog ALL DEPENDS ${changelog})
install(FILES copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES lintian/tolvex DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

include(CPack)
