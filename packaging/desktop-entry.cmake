# Run by cmake --install (see cmake/install.cmake): writes the desktop entry
# with Exec naming the launcher by its absolute path under the install prefix,
# so that the menu starts the game whatever the user's PATH holds.
#
# Set before: TAVRO_DESKTOP_IN (the template), TAVRO_DESKTOP_OUT (where to
# write it), TAVRO_LAUNCHER (the launcher, relative to the prefix).

get_filename_component(launcher "${CMAKE_INSTALL_PREFIX}/${TAVRO_LAUNCHER}" ABSOLUTE)
if(launcher MATCHES "[\n\r\t]")
  message(FATAL_ERROR "tavro: the install prefix '${CMAKE_INSTALL_PREFIX}' holds a line break "
                      "or a tab, which a desktop entry's Exec line cannot name")
endif()
# The desktop entry format: a program path with characters other than these
# goes in double quotes, inside which " ` $ and \ take a backslash; then the
# value as a whole doubles every backslash, and % is written %%.
if(launcher MATCHES "^[A-Za-z0-9_./+-]+$")
  set(exec "${launcher}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${launcher}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")

file(READ "${TAVRO_DESKTOP_IN}" entry)
string(REPLACE "@TAVRO_EXEC@" "${exec}" entry "${entry}")
file(WRITE "${TAVRO_DESKTOP_OUT}" "${entry}")
