# The Windows build (mingw-w64, through scripts/build-windows.sh): the same
# game and sources as tavro.exe, a program of the Windows GUI subsystem (no
# console window opens with it), linked statically so that it needs only
# Windows' own DLLs; its icon, manifest and version information; and the
# player's zip, tavro-windows.zip. The tests, the benchmark and the install
# rules are for the desktop build; tests/windows/ plays this one under Wine.

set(TAVRO_TESTS OFF)
set(TAVRO_BENCH OFF)

include(cmake/source_libs.cmake)

# SDL2main's WinMain starts the game's main(), which SDL.h renames SDL_main.
target_link_libraries(tavro PRIVATE SDL2::SDL2main)
set_target_properties(tavro PROPERTIES WIN32_EXECUTABLE ON)
# libgcc, libstdc++ and winpthread inside the program, not as DLLs beside it;
# no link time in its header, so that the same sources give the same zip.
target_link_options(tavro_build_flags INTERFACE -static LINKER:--no-insert-timestamp)
# Without its symbols, which only a debugger reads: a third smaller.
target_link_options(tavro PRIVATE -s)
if(TAVRO_HARDENING)
  # mingw-w64's stack protector and fortified calls live in libssp.
  target_link_libraries(tavro_build_flags INTERFACE ssp)
endif()

# No folder of the build machine in the program: the paths the compiler
# writes (__FILE__ in asserts) start below the source, build and library
# folders, so that the same sources give the same bytes wherever they are built.
foreach(tavro_build_root IN LISTS PROJECT_SOURCE_DIR PROJECT_BINARY_DIR CMAKE_FIND_ROOT_PATH)
  target_compile_options(tavro_build_flags INTERFACE -ffile-prefix-map=${tavro_build_root}/=)
endforeach()

# ---- the icon, the manifest and version information ------------------------------
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(tavro_package_tool ${PROJECT_SOURCE_DIR}/packaging/windows/make_package.py)
# Every size Windows shows an icon at, up to 256 (the largest an icon entry
# holds): 16 and 24 drawn by hand, 48 their enlargement, so that Windows
# scales none of them itself, unevenly, for the taskbar, Explorer's lists and
# its tiles.
set(tavro_icon_pngs)
foreach(side IN ITEMS 16 24 32 48 64 256)
  list(APPEND tavro_icon_pngs ${PROJECT_SOURCE_DIR}/packaging/icons/tavro-${side}.png)
endforeach()
list(APPEND tavro_icon_pngs ${PROJECT_SOURCE_DIR}/packaging/tavro.png)  # 128
set(tavro_icon ${PROJECT_BINARY_DIR}/generated/tavro.ico)
add_custom_command(OUTPUT ${tavro_icon}
  COMMAND Python3::Interpreter ${tavro_package_tool} icon ${tavro_icon} ${tavro_icon_pngs}
  DEPENDS ${tavro_package_tool} ${tavro_icon_pngs}
  COMMENT "Making the program's icon from the launcher icon's pictures"
  VERBATIM)
# Per-monitor DPI awareness, UTF-8 as the code page, Common Controls 6, the
# Windows versions it is written for: packaging/windows/tavro.manifest.in.
set(tavro_manifest ${PROJECT_BINARY_DIR}/generated/tavro.manifest)
configure_file(packaging/windows/tavro.manifest.in ${tavro_manifest} @ONLY)
enable_language(RC)
set(tavro_resources ${PROJECT_BINARY_DIR}/generated/tavro.rc)
configure_file(packaging/windows/tavro.rc.in ${tavro_resources} @ONLY)
set_source_files_properties(${tavro_resources} PROPERTIES
  OBJECT_DEPENDS "${tavro_icon};${tavro_manifest}")
target_sources(tavro PRIVATE ${tavro_resources})

# ---- the player's zip ---------------------------------------------------------------
file(GLOB tavro_graphics CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/graphics/*)
set(tavro_texts
  LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE
  how-to-play.txt=${PROJECT_SOURCE_DIR}/packaging/windows/how-to-play.txt)
set(tavro_zip ${PROJECT_BINARY_DIR}/tavro-windows.zip)
add_custom_command(OUTPUT ${tavro_zip}
  COMMAND Python3::Interpreter ${tavro_package_tool} zip ${tavro_zip} $<TARGET_FILE:tavro>
    ${PROJECT_SOURCE_DIR}/graphics ${tavro_texts}
  DEPENDS tavro ${tavro_package_tool} ${tavro_graphics} ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/packaging/windows/how-to-play.txt
  COMMENT "Packing tavro-windows.zip"
  VERBATIM)
add_custom_target(tavro_zip ALL DEPENDS ${tavro_zip})

# ---- for the tests under Wine ---------------------------------------------------------
add_executable(tavro_box_probe EXCLUDE_FROM_ALL tests/windows/box_probe.cpp)
target_link_libraries(tavro_box_probe PRIVATE tavro_build_flags)
