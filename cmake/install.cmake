# Installing tavro like any other game:
#   <prefix>/share/tavro/tavro       the game, next to the art it opens
#   <prefix>/share/tavro/graphics/   the art (read relative to the working directory)
#   <prefix>/bin/tavro               launcher: changes to share/tavro and runs the game
#   <prefix>/share/applications/tavro.desktop and the hicolor launcher icon
# plus the CPack settings for the Debian package (cpack -G DEB in the build dir).

include(GNUInstallDirs)

set(TAVRO_GAME_DIR "${CMAKE_INSTALL_DATADIR}/tavro")

# The launcher finds the game folder relative to itself, so the whole install
# can be moved to any prefix or staged under DESTDIR.
foreach(dir CMAKE_INSTALL_BINDIR TAVRO_GAME_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "tavro installs relative to its prefix: ${dir} must be relative, not ${${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH TAVRO_BIN_TO_GAME_DIR
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TAVRO_GAME_DIR}")
configure_file(packaging/tavro.sh.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro" @ONLY)

install(TARGETS tavro RUNTIME DESTINATION "${TAVRO_GAME_DIR}")
install(DIRECTORY graphics/ DESTINATION "${TAVRO_GAME_DIR}/graphics"
  PATTERN ".*" EXCLUDE)
install(PROGRAMS "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro"
  DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES packaging/tavro.desktop
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES packaging/tavro.png
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps")

# ---- Debian package -----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VENDOR "tavro developers")
set(CPACK_PACKAGE_CONTACT "tavro developers <maintainers@users.noreply.c-seed-a1a78026.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walk a cat around a meadow, collecting a spinning coin")
set(CPACK_PACKAGE_DESCRIPTION
  "Pick one of three cats on a forest screen, then walk it around a meadow with the numeric keypad and collect the spinning coin.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavro_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The three SDL libraries the game links, no more (libc and libstdc++ are always
# there). The minimums are what dpkg-shlibdeps works out from the symbols the
# game uses on Debian 12; the install tests check they still cover the binary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl2-2.0-0 (>= 2.0.18), libsdl2-image-2.0-0 (>= 2.0.5), libsdl2-ttf-2.0-0 (>= 2.0.15)")

include(CPack)
