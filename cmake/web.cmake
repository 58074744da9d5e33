# The browser build (Emscripten, through scripts/build-web.sh): the same game
# and sources, linked to tavro.js + tavro.wasm, the art packed into
# tavro.data, and from them and web/ the site in build-web/tavro-web/.
# The tests, the benchmark and the install rules are for the desktop build.

set(TAVRO_TESTS OFF)
set(TAVRO_BENCH OFF)

include(cmake/source_libs.cmake)

# The game reports every failure as a C++ exception that main() or the loop
# catches; Emscripten leaves exceptions out unless asked.
target_compile_options(tavro_build_flags INTERFACE -fexceptions)
# Small rather than fast: every byte is downloaded, and a pass takes a
# fraction of a millisecond either way (docs/performance.md). The last -O
# given wins, and this comes after the build type's.
target_compile_options(tavro_build_flags INTERFACE -Oz)

file(GLOB tavro_graphics CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/graphics/*)
set_target_properties(tavro PROPERTIES SUFFIX ".js")
target_link_options(tavro PRIVATE
  -fexceptions
  -Oz  # wasm-opt and the JavaScript minified for size
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The game opens graphics/ relative to its working directory, "/" here.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/graphics@/graphics")
set_property(TARGET tavro APPEND PROPERTY LINK_DEPENDS ${tavro_graphics})

# The site a player's server serves, in a folder of its own: the game as
# linked, the page of web/ with its manifest and service worker, and the
# launcher icons; the same folder zipped (web/make_site.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB tavro_page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
set(tavro_icons ${PROJECT_SOURCE_DIR}/packaging/icons/tavro-192.png
  ${PROJECT_SOURCE_DIR}/packaging/icons/tavro-512.png)
# The zip is written afresh every time; a file of the folder only when it changed.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/tavro-web.zip
  BYPRODUCTS ${CMAKE_BINARY_DIR}/tavro-web/index.html
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/web/make_site.py
    --game ${CMAKE_BINARY_DIR} --page ${PROJECT_SOURCE_DIR}/web
    --icons ${PROJECT_SOURCE_DIR}/packaging/icons
    --out ${CMAKE_BINARY_DIR}/tavro-web --zip ${CMAKE_BINARY_DIR}/tavro-web.zip
  DEPENDS tavro $<TARGET_FILE:tavro> ${tavro_page_files} ${tavro_icons}
  COMMENT "Making the site: tavro-web/ and tavro-web.zip")
add_custom_target(tavro_site ALL DEPENDS ${CMAKE_BINARY_DIR}/tavro-web.zip)
