# The libraries as scripts/source-libs.sh builds them for the browser and for
# Windows: static, from Debian's source packages, in one prefix.

# SDL2's package names its static library SDL2::SDL2 as well; SDL2_ttf's
# has only the -static name.
if(TARGET SDL2_ttf::SDL2_ttf-static AND NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES
    INTERFACE_LINK_LIBRARIES SDL2_ttf::SDL2_ttf-static)
endif()

# FreeType was built with zlib (and for the fuzzers with libpng too), but
# CMake's Freetype::Freetype does not say so.
find_package(ZLIB REQUIRED)
if(TARGET Freetype::Freetype)
  set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  if(TAVRO_FUZZ)
    set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES PNG::PNG)
  endif()
endif()
