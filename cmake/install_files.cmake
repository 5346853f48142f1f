# What every platform installs: both programs into bin/ and the README with
# its docs/ and contrib/ under share/doc/tovri4/, so that the README's links
# hold there too (cmake/install.cmake adds Linux's manual pages and the
# Debian package; tools/dist.sh packs the Windows programs from the same).
include(GNUInstallDirs)
# Installing and packing build only what they install (make install and
# make deb build those targets first), not every test of the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tovri4 tovri4-install RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# copyright: the package's terms, in Debian's machine-readable format.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/tovri4-telnet.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/contrib)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/tovri4-telnet.socket
              ${PROJECT_SOURCE_DIR}/contrib/tovri4-telnet@.service
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/contrib)

