# What CHANGELOG.md says of the release being built, and the check of the
# version a package gives it.
#
#   tavro_release_date(CHANGELOG VERSION DATE_VAR)
#     The newest entry of CHANGELOG ("## VERSION (YYYY-MM-DD)") must be for
#     VERSION, the project's; DATE_VAR gets its day.
#   tavro_check_package_version(VERSION PACKAGE_VERSION)
#     PACKAGE_VERSION, the upstream version a package names (Debian's without
#     epoch and revision), must be VERSION, or VERSION with a suffix after + or
#     ~ (a repack: 1.0.0+ds).
#
# As a script, cmake -DCHANGELOG=FILE -DVERSION=V [-DPACKAGE_VERSION=P] -P
# changelog.cmake prints the day, or fails as the configure step would.

function(tavro_release_date changelog version date_var)
  file(STRINGS "${changelog}" headings REGEX "^## ")
  if(NOT headings)
    message(FATAL_ERROR "${changelog}: no entry (a line \"## VERSION (YYYY-MM-DD)\")")
  endif()
  list(GET headings 0 newest)
  string(REPLACE "." "\\." version_pattern "${version}")
  if(NOT newest MATCHES "^## ${version_pattern} \\(([0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9])\\)$")
    message(FATAL_ERROR "${changelog}: its newest entry is '${newest}', "
                        "not '## ${version} (YYYY-MM-DD)' for the version in CMakeLists.txt")
  endif()
  set(${date_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(tavro_check_package_version version package_version)
  string(REPLACE "." "\\." version_pattern "${version}")
  if(NOT package_version MATCHES "^${version_pattern}([+~][0-9A-Za-z.+~]+)?$")
    message(FATAL_ERROR "the package is of version ${package_version}, "
                        "not of version ${version} (CMakeLists.txt)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tavro_release_date("${CHANGELOG}" "${VERSION}" date)
  if(DEFINED PACKAGE_VERSION)
    tavro_check_package_version("${VERSION}" "${PACKAGE_VERSION}")
  endif()
  message("${date}")
endif()
