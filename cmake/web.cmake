# The browser build (Emscripten, through scripts/build-web.sh): the same game
# and sources, linked to tavro.js + tavro.wasm, the art packed into
# tavro.data, and the page from web/ next to them in the build folder.
# The tests, the benchmark and the install rules are for the desktop build.

set(TAVRO_TESTS OFF)
set(TAVRO_BENCH OFF)

include(cmake/source_libs.cmake)

# The game reports every failure as a C++ exception that main() or the loop
# catches; Emscripten leaves exceptions out unless asked.
target_compile_options(tavro_build_flags INTERFACE -fexceptions)

file(GLOB tavro_graphics CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/graphics/*)
set_target_properties(tavro PROPERTIES SUFFIX ".js")
target_link_options(tavro PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The game opens graphics/ relative to its working directory, "/" here.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/graphics@/graphics")
set_property(TARGET tavro APPEND PROPERTY LINK_DEPENDS ${tavro_graphics})

# The page: every file of web/ copied next to the game.
file(GLOB tavro_page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
set(tavro_page_copies)
foreach(file IN LISTS tavro_page_files)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${file}
    COMMENT "Copying the page's ${name}")
  list(APPEND tavro_page_copies ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(tavro_page ALL DEPENDS ${tavro_page_copies})
