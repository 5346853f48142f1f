# Installing like a package: both programs into bin/, their manual pages,
# and the README with its docs/ and contrib/ under share/doc/tovri4/, so
# that the README's links hold there too. `cmake --install --strip` (and
# `make install`) strips the programs; `make deb` packs the same files.
include(${CMAKE_CURRENT_LIST_DIR}/install_files.cmake)

# The manual pages name the installed README and the version, and are
# compressed as Debian keeps them. SOURCE_DATE_EPOCH fixes their date.
string(TIMESTAMP TOVRI_MAN_DATE "%Y-%m" UTC)
set(TOVRI_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(TOVRI_MAN_PAGES "")
foreach(page tovri4.1 tovri4-install.8)
  string(REGEX REPLACE ".*\\." "" section ${page})
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND TOVRI_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manpages ALL DEPENDS ${TOVRI_MAN_PAGES})

# The Debian package. The door is linked statically and needs nothing; the
# installer's shared libraries are found by dpkg-shlibdeps; the launcher's
# shell and tools (sh, coreutils, util-linux's flock) are essential.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovri4)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tovri4 developers <tovri4@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "auto-message door for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION
    "tovri4 keeps a board's auto message, one stored message of up to 25 lines
that any caller can read and replace, with a line editor, colour codes and
word wrap. It runs under Linux BBS hosts (WWIV, ENiGMA, Synchronet, Mystic)
on a pty, a socket, a local TCP port or a serial line, through the launcher
that tovri4-install writes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS socat)
# A cross-built package is for its target's architecture (arm64, armhf, as
# cmake/MACHINE.cmake names it), not this machine's.
if(CMAKE_CROSSCOMPILING AND TOVRI_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOVRI_DEB_ARCH})
endif()
include(CPack)
