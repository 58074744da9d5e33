# The browser build (Emscripten, through scripts/build-web.sh): the same game
# and sources, linked to tavro.js + tavro.wasm, the art packed into
# tavro.data and cats.data, and from them and web/ the site in
# build-web/tavro-web/.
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

# The art in two packages, each file of graphics/ in one of them: what
# start-up reads in tavro.data, which the game's script puts in its file
# system before main() runs; the cats' sheets, read only when a cat is
# chosen, in cats.data, which the page fetches once the rest has come and
# puts in the same folder (index.html), so that the first frame waits for
# none of their bytes. The game opens graphics/ relative to its working
# directory, "/" here.
include(cmake/facts.cmake)
set(tavro_graphics ${PROJECT_SOURCE_DIR}/graphics)
string(JSON count LENGTH "${TAVRO_FACTS}" startup_order)
math(EXPR last "${count} - 1")
set(tavro_startup_art "")
foreach(k RANGE ${last})
  string(JSON name GET "${TAVRO_FACTS}" startup_order ${k})
  list(APPEND tavro_startup_art ${name})
endforeach()
tavro_facts_names(tavro_sheets cats sheet)
file(GLOB tavro_art RELATIVE ${tavro_graphics} CONFIGURE_DEPENDS ${tavro_graphics}/*)
set(tavro_packed ${tavro_startup_art} ${tavro_sheets})
foreach(name IN LISTS tavro_art)
  if(NOT name IN_LIST tavro_packed)
    message(FATAL_ERROR "graphics/${name} is neither read at start-up nor a cat's sheet: "
      "the browser build would leave it out")
  endif()
endforeach()
set(tavro_preload "")
set(tavro_startup_paths "")
foreach(name IN LISTS tavro_startup_art)
  list(APPEND tavro_preload "SHELL:--preload-file ${tavro_graphics}/${name}@/graphics/${name}")
  list(APPEND tavro_startup_paths ${tavro_graphics}/${name})
endforeach()
set(tavro_sheet_specs "")
set(tavro_sheet_paths "")
foreach(name IN LISTS tavro_sheets)
  list(APPEND tavro_sheet_specs ${tavro_graphics}/${name}@/graphics/${name})
  list(APPEND tavro_sheet_paths ${tavro_graphics}/${name})
endforeach()

set_target_properties(tavro PROPERTIES SUFFIX ".js")
target_link_options(tavro PRIVATE
  -fexceptions
  -Oz  # wasm-opt and the JavaScript minified for size
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # Emscripten's small allocator: 8 kB less code than dlmalloc, and a start
  # as quick (docs/performance.md).
  -sMALLOC=emmalloc
  ${tavro_preload})
set_property(TARGET tavro APPEND PROPERTY LINK_DEPENDS ${tavro_startup_paths})
# The script minified again, by Debian's terser: Emscripten's own pass at
# -Oz keeps its names and most of its code as written, and the minifier it
# would run for more, closure, does not run here (docs/performance.md).
# Names that other code reads (Module's, the page's) are properties and stay.
find_program(TAVRO_TERSER terser REQUIRED)
add_custom_command(TARGET tavro POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${TAVRO_TERSER} $<TARGET_FILE:tavro> --compress --mangle -o $<TARGET_FILE:tavro>
  COMMENT "Minifying tavro.js")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/cats.data
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/web/pack_art.py
    --out ${CMAKE_BINARY_DIR}/cats.data ${tavro_sheet_specs}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/pack_art.py ${tavro_sheet_paths}
  COMMENT "Packing the cats' sheets: cats.data")

# The site a player's server serves, in a folder of its own: the game as
# linked, the page of web/ with its manifest and service worker, and the
# launcher icons; the same folder zipped (web/make_site.py).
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
  DEPENDS tavro $<TARGET_FILE:tavro> ${CMAKE_BINARY_DIR}/cats.data ${tavro_page_files}
    ${tavro_icons}
  COMMENT "Making the site: tavro-web/ and tavro-web.zip")
add_custom_target(tavro_site ALL DEPENDS ${CMAKE_BINARY_DIR}/tavro-web.zip)
