# Cross-compiling for 64-bit Windows with Debian's mingw-w64, its posix-thread
# flavour (g++-mingw-w64-x86-64-posix). Used by the "windows" preset and by
# scripts/build-windows.sh for the libraries, which it installs into a prefix
# given as CMAKE_FIND_ROOT_PATH: that prefix is searched first, then mingw's
# own folder, and never the build machine's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tavro_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tavro_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tavro_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tavro_mingw}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${tavro_mingw})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# Programs (nasm, gzip) from the build machine; everything linked from the roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config, where a library's build asks it, sees the roots' .pc files only.
set(tavro_pkg_config_dirs)
foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
  list(APPEND tavro_pkg_config_dirs ${root}/lib/pkgconfig)
endforeach()
list(JOIN tavro_pkg_config_dirs ":" tavro_pkg_config_path)
set(ENV{PKG_CONFIG_LIBDIR} "${tavro_pkg_config_path}")
set(ENV{PKG_CONFIG_PATH} "")
