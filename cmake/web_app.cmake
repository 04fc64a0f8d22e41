# The page's program: dollhouse.js and dollhouse.wasm, with the content and the font preloaded into dollhouse.data.
# The page itself (web/index.html) is the project's own; scripts/web puts it beside them in build/web/site.
add_executable(dollhouse app/web_main.cpp app/session.cpp)
target_link_libraries(dollhouse PRIVATE dollhouse_game dollhouse_backends)
set_target_properties(dollhouse PROPERTIES SUFFIX ".js")
set(DOLLHOUSE_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(dollhouse PRIVATE
  -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${DOLLHOUSE_WEB_FONT}@${DOLLHOUSE_WEB_FONT}")
