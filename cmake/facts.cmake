# The game's facts (src/facts/) for CMake: tools/reference/facts.cpp, the
# export that tavro_reference makes too, compiled and run at configure time.
#   TAVRO_FACTS         the facts' JSON, whole
#   tavro_facts_names(VAR LIST KEY)
#                       VAR: the KEY of every entry of the list LIST of the
#                       facts, in order (the names of the cats: cats name)
# Configuring again follows any change of the headers.
include_guard(GLOBAL)

set(tavro_facts_sources
  ${PROJECT_SOURCE_DIR}/tools/reference/facts.cpp
  ${PROJECT_SOURCE_DIR}/tools/reference/facts_json.hpp
  ${PROJECT_SOURCE_DIR}/src/facts/facts.hpp
  ${PROJECT_SOURCE_DIR}/src/facts/bounds.hpp
  ${PROJECT_SOURCE_DIR}/src/rules/rect.hpp)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${tavro_facts_sources})
if(NOT CMAKE_CROSSCOMPILING)
  try_run(tavro_facts_ran tavro_facts_built ${PROJECT_BINARY_DIR}/facts
    ${PROJECT_SOURCE_DIR}/tools/reference/facts.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src/facts;${PROJECT_SOURCE_DIR}/src/rules;${PROJECT_SOURCE_DIR}/tools/reference"
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    COMPILE_OUTPUT_VARIABLE tavro_facts_compiled
    RUN_OUTPUT_VARIABLE TAVRO_FACTS)
  if(NOT tavro_facts_built OR NOT tavro_facts_ran EQUAL 0)
    message(FATAL_ERROR "Cannot read the game's facts (tools/reference/facts.cpp): "
      "${tavro_facts_compiled}${TAVRO_FACTS}")
  endif()
else()
  # What a cross compiler makes does not run here (the browser build's
  # emulator, Node.js, rejects the options emcmake gives it): the same
  # export, compiled by this machine's own C++ compiler (facts.py).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CXX
      ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/reference/facts.py
    OUTPUT_VARIABLE TAVRO_FACTS
    ERROR_VARIABLE tavro_facts_error
    RESULT_VARIABLE tavro_facts_ran)
  if(NOT tavro_facts_ran EQUAL 0)
    message(FATAL_ERROR "Cannot read the game's facts (tools/reference/facts.py): "
      "${tavro_facts_error}")
  endif()
endif()

function(tavro_facts_names out list key)
  string(JSON count LENGTH "${TAVRO_FACTS}" ${list})
  set(names "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      string(JSON name GET "${TAVRO_FACTS}" ${list} ${k} ${key})
      list(APPEND names ${name})
    endforeach()
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
