# Installing tavro the way Debian installs a game, under any prefix:
#   <prefix>/games/tavro                  launcher: changes to the data folder, runs the game
#   <prefix>/lib/games/tavro/tavro        the game itself (stripped unless TAVRO_STRIP is off)
#   <prefix>/share/games/tavro/graphics/  the art and the font (opened relative to the
#                                         working directory)
#   <prefix>/share/applications/tavro.desktop   the menu entry, which starts the
#                                         launcher by its absolute path
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/tavro.png   the launcher icon at every size
#                                         the art tool draws (16 to 512)
#   <prefix>/share/metainfo/<id>.metainfo.xml   the AppStream entry for software centres
#   <prefix>/share/man/man6/tavro.6.gz    the manual page
#   <prefix>/share/doc/tavro/             copyright (the licence) and changelog.gz
#                                         (CHANGELOG.md)
# This is the one list of what the Debian package holds: debian/rules installs
# exactly this, and debhelper adds only its changelog (changelog.Debian.gz),
# its own md5sums and the lintian notes of debian/tavro.lintian-overrides, and
# puts debian/copyright in the place of the licence.

include(GNUInstallDirs)

# Fixed, not GNUInstallDirs' bin/ and lib/<triplet>/: this is where Debian puts
# games and their private binaries.
set(TAVRO_GAMES_DIR games)
set(TAVRO_LIB_DIR lib/games/tavro)
set(TAVRO_DATA_DIR share/games/tavro)
set(TAVRO_MAN_DIR "${CMAKE_INSTALL_MANDIR}/man6")
set(TAVRO_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/tavro")
# The AppStream id, which software centres know the game by: it must never
# change once published.
set(TAVRO_APPSTREAM_ID org.example.tavro)

option(TAVRO_STRIP "Strip the installed game even without cmake --install --strip (the Debian build strips it itself, into the -dbgsym package)" ON)

foreach(dir CMAKE_INSTALL_MANDIR CMAKE_INSTALL_DATAROOTDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "tavro installs relative to its prefix: ${dir} must be relative, not ${${dir}}")
  endif()
endforeach()

# The launcher finds the other two folders relative to itself, so the whole
# install can be moved to any prefix or staged under DESTDIR.
file(RELATIVE_PATH TAVRO_GAMES_TO_DATA "/prefix/${TAVRO_GAMES_DIR}" "/prefix/${TAVRO_DATA_DIR}")
file(RELATIVE_PATH TAVRO_GAMES_TO_LIB "/prefix/${TAVRO_GAMES_DIR}" "/prefix/${TAVRO_LIB_DIR}")
configure_file(packaging/tavro.sh.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro" @ONLY)

# ---- the release ------------------------------------------------------------------
# CHANGELOG.md's newest entry is this version's and gives the day it came out,
# for the AppStream release and the manual page. A package that builds the
# game names its own upstream version (TAVRO_PACKAGE_VERSION: debian/rules
# gives Debian's), which must be this one.
include("${PROJECT_SOURCE_DIR}/cmake/changelog.cmake")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
tavro_release_date("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_VERSION}" TAVRO_RELEASE_DATE)
set(TAVRO_PACKAGE_VERSION "" CACHE STRING
  "The upstream version of the package being built, if any (debian/rules sets it); it must be the project's")
if(TAVRO_PACKAGE_VERSION)
  tavro_check_package_version("${PROJECT_VERSION}" "${TAVRO_PACKAGE_VERSION}")
endif()
set(TAVRO_METAINFO "${CMAKE_CURRENT_BINARY_DIR}/packaging/${TAVRO_APPSTREAM_ID}.metainfo.xml")
configure_file(packaging/tavro.metainfo.xml.in "${TAVRO_METAINFO}" @ONLY)

# Manual page and changelog, compressed as Debian wants them: gzip -9, no
# name or time stamp in the header, so every build gives the same bytes.
configure_file(packaging/tavro.6.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro.6" @ONLY)
configure_file(CHANGELOG.md "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" COPYONLY)
find_program(TAVRO_GZIP_PROGRAM gzip REQUIRED)
set(tavro_docs)
foreach(doc tavro.6 changelog)
  set(doc "${CMAKE_CURRENT_BINARY_DIR}/packaging/${doc}")
  add_custom_command(OUTPUT "${doc}.gz"
    COMMAND ${TAVRO_GZIP_PROGRAM} -9nkf "${doc}"
    DEPENDS "${doc}"
    VERBATIM)
  list(APPEND tavro_docs "${doc}.gz")
endforeach()
add_custom_target(tavro_docs DEPENDS ${tavro_docs})
# Building the game builds what installing it needs.
add_dependencies(tavro tavro_docs)

# ---- install rules ---------------------------------------------------------------
if(TAVRO_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS tavro RUNTIME DESTINATION "${TAVRO_LIB_DIR}")
# A stripped install also drops the compiler's version notes, as Debian's own
# packaging does.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TAVRO_LIB_DIR}/tavro\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(DIRECTORY graphics/ DESTINATION "${TAVRO_DATA_DIR}/graphics"
  PATTERN ".*" EXCLUDE)
install(PROGRAMS "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro"
  DESTINATION "${TAVRO_GAMES_DIR}")

# The desktop entry is written at install time, when the prefix is known for
# sure (cmake --install --prefix can choose another than configure did).
set(desktop_entry "${CMAKE_CURRENT_BINARY_DIR}/packaging/install/tavro.desktop")
install(CODE "
  set(TAVRO_DESKTOP_IN \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/tavro.desktop.in\")
  set(TAVRO_DESKTOP_OUT \"${desktop_entry}\")
  set(TAVRO_LAUNCHER \"${TAVRO_GAMES_DIR}/tavro\")")
install(SCRIPT packaging/desktop-entry.cmake)
install(FILES "${desktop_entry}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")

# The icon at every size the art tool draws: packaging/tavro.png is 128 x 128,
# packaging/icons/tavro-<n>.png is n x n.
install(FILES packaging/tavro.png
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/128x128/apps")
file(GLOB icons RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons"
  "${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/tavro-*.png")
if(NOT icons)
  message(FATAL_ERROR "packaging/icons/ holds no icons (tools/art/make_art.py draws them)")
endif()
foreach(icon IN LISTS icons)
  if(NOT icon MATCHES "^tavro-([1-9][0-9]*)\\.png$")
    message(FATAL_ERROR "packaging/icons/${icon}: not an icon the art tool draws")
  endif()
  install(FILES "packaging/icons/${icon}" RENAME tavro.png
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps")
endforeach()

install(FILES "${TAVRO_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro.6.gz"
  DESTINATION "${TAVRO_MAN_DIR}")
# The licence as copyright, which in the Debian package dh_installdocs
# replaces by debian/copyright (the same licence, machine-readable).
install(FILES LICENSE RENAME copyright DESTINATION "${TAVRO_DOC_DIR}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${TAVRO_DOC_DIR}")
