# Installing tavro the way Debian installs a game, under any prefix:
#   <prefix>/games/tavro                  launcher: changes to the data folder, runs the game
#   <prefix>/lib/games/tavro/tavro        the game itself
#   <prefix>/share/games/tavro/graphics/  the art and the font (opened relative to the
#                                         working directory)
#   <prefix>/share/applications/tavro.desktop and the hicolor launcher icon
#   <prefix>/share/man/man6/tavro.6.gz    the manual page
#   <prefix>/share/doc/tavro/             copyright (the licence) and changelog.gz
# plus the CPack settings for the Debian package (scripts/make-deb.sh, or
# cpack -G DEB in the build dir).

include(GNUInstallDirs)

# Fixed, not GNUInstallDirs' bin/ and lib/<triplet>/: this is where Debian puts
# games and their private binaries.
set(TAVRO_GAMES_DIR games)
set(TAVRO_LIB_DIR lib/games/tavro)
set(TAVRO_DATA_DIR share/games/tavro)
set(TAVRO_MAN_DIR "${CMAKE_INSTALL_MANDIR}/man6")
set(TAVRO_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/tavro")

# Who answers for the package: the project, at the address its commits carry.
set(TAVRO_MAINTAINER "tavro developers <maintainers@users.noreply.c-seed-a1a78026.example>")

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

# ---- documents -----------------------------------------------------------------
# The changelog's newest entry names the version being built.
file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tavro \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}'; "
                      "its newest entry must be for version ${PROJECT_VERSION}")
endif()

# The machine-readable copyright file carries the licence text from LICENSE.
file(READ LICENSE license_text)
string(FIND "${license_text}" "This software is provided" license_start)
if(license_start EQUAL -1)
  message(FATAL_ERROR "LICENSE does not hold the zlib licence text")
endif()
string(SUBSTRING "${license_text}" ${license_start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " TAVRO_LICENSE_TEXT " ${license_text}")
configure_file(packaging/copyright.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright" @ONLY)

# Manual page and changelog, compressed as Debian wants them: gzip -9, no
# name or time stamp in the header, so every build gives the same bytes.
configure_file(packaging/tavro.6.in "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro.6" @ONLY)
configure_file(packaging/changelog "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" COPYONLY)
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
install(TARGETS tavro RUNTIME DESTINATION "${TAVRO_LIB_DIR}")
# A stripped install (cpack, cmake --install --strip) also drops the compiler's
# version notes, as Debian's own packaging does.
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
install(FILES packaging/tavro.desktop
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES packaging/tavro.png
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/128x128/apps")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/tavro.6.gz"
  DESTINATION "${TAVRO_MAN_DIR}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright"
  "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz"
  DESTINATION "${TAVRO_DOC_DIR}")
install(FILES packaging/lintian-overrides
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME tavro)

# ---- Debian package -------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VENDOR "tavro developers")
set(CPACK_PACKAGE_CONTACT "${TAVRO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walk a cat around a meadow and collect a spinning coin")
file(READ packaging/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavro_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: worked out by dpkg-shlibdeps from the libraries the packaged game
# really links (libc, libstdc++, SDL and the rest), with the minimum versions
# its symbols need. The install tests check it against the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
