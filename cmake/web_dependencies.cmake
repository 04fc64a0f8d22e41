# The browser build's libraries: SDL2 and its image, mixer and ttf libraries, freetype and Box2D, built from
# Debian's sources into one prefix by scripts/web (DOLLHOUSE_WEB_PREFIX); nlohmann-json's headers are copied there.
# No threads and no libcurl in the page: the empty targets keep the library definitions shared with the desktop.
if(NOT DOLLHOUSE_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs -DDOLLHOUSE_WEB_PREFIX=<prefix> (scripts/web sets it)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${DOLLHOUSE_WEB_PREFIX})
set(FREETYPE_LIBRARY ${DOLLHOUSE_WEB_PREFIX}/lib/libfreetype.a)
set(FREETYPE_INCLUDE_DIRS ${DOLLHOUSE_WEB_PREFIX}/include/freetype2)
set(FREETYPE_INCLUDE_DIR_ft2build ${DOLLHOUSE_WEB_PREFIX}/include/freetype2)
set(FREETYPE_INCLUDE_DIR_freetype2 ${DOLLHOUSE_WEB_PREFIX}/include/freetype2)
set(SDL2_DIR ${DOLLHOUSE_WEB_PREFIX}/lib/cmake/SDL2)
find_package(SDL2 CONFIG REQUIRED)
# SDL2_image decodes PNG and JPEG with its built-in stb_image, yet its package file still asks for libpng and libjpeg.
add_library(PNG::PNG INTERFACE IMPORTED)
add_library(JPEG::JPEG INTERFACE IMPORTED)
find_package(SDL2_image CONFIG REQUIRED PATHS ${DOLLHOUSE_WEB_PREFIX}/lib/cmake/SDL2_image)
find_package(SDL2_ttf CONFIG REQUIRED PATHS ${DOLLHOUSE_WEB_PREFIX}/lib/cmake/SDL2_ttf)
find_package(SDL2_mixer CONFIG REQUIRED PATHS ${DOLLHOUSE_WEB_PREFIX}/lib/cmake/SDL2_mixer)
find_package(box2d CONFIG REQUIRED PATHS ${DOLLHOUSE_WEB_PREFIX}/lib/cmake/box2d)
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
foreach(lib SDL2_image SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${DOLLHOUSE_WEB_PREFIX}/include)
add_library(CURL::libcurl INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web_include)
# Its coroutine types come from <experimental/coroutine> (see web_include/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1, ...
add_compile_options(-Wno-dollar-in-identifier-extension)
