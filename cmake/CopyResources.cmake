# Run with cmake -P. Copies resources/ and the web libraries out of web/node_modules.
set(NM ${SOURCE_DIR}/web/node_modules)
if(NOT EXISTS ${NM}/marked/package.json)
    message(FATAL_ERROR "Web libraries are missing: run 'npm ci' in ${SOURCE_DIR}/web first.")
endif()

file(MAKE_DIRECTORY ${DEST_DIR})
file(COPY ${SOURCE_DIR}/resources/ DESTINATION ${DEST_DIR})

set(LIB ${DEST_DIR}/lib)
# file path in node_modules -> folder under resources/lib
set(WEB_FILES
    "bootstrap/dist/css/bootstrap.min.css|bootstrap"
    "bootstrap/dist/js/bootstrap.bundle.min.js|bootstrap"
    "marked/lib/marked.umd.js|marked"
    "marked-chat/lib/marked.umd.js|marked-chat"
    "dompurify/dist/purify.min.js|dompurify"
    "@highlightjs/cdn-assets/styles/vs.min.css|highlightjs"
    "@highlightjs/cdn-assets/styles/github-dark.min.css|highlightjs"
    "mark.js/dist/mark.min.js|markjs"
    "prettier/standalone.js|prettier"
    "prettier/plugins/markdown.js|prettier"
    "jquery/dist/jquery.min.js|jquery")
foreach(entry IN LISTS WEB_FILES)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 src)
    list(GET parts 1 dest)
    if(NOT EXISTS ${NM}/${src})
        message(FATAL_ERROR "Missing web library file ${NM}/${src}")
    endif()
    file(COPY ${NM}/${src} DESTINATION ${LIB}/${dest})
endforeach()

file(COPY ${NM}/@highlightjs/cdn-assets/languages DESTINATION ${LIB}/highlightjs)

# The page carries highlight.js's core alone and loads the grammars that its code names: the
# release's classic build registers three dozen grammars as it loads, 20 ms or more of every page
# load and a larger heap for the engine to collect, for languages most documents never show. The
# release has the core as a module only, and the page's scripts are classic ones, so its one export
# becomes the global that the classic build defines.
set(hljs_core ${NM}/@highlightjs/cdn-assets/es/core.min.js)
file(READ ${hljs_core} core)
string(REGEX MATCH "export[ ]*{[ ]*([A-Za-z_$][A-Za-z0-9_$]*)[ ]+as[ ]+default[ ]*}[ ]*;?[ \t\r\n]*$" export "${core}")
if(NOT export)
    message(FATAL_ERROR "${hljs_core} does not end with its default export")
endif()
set(hljs_default ${CMAKE_MATCH_1})
string(LENGTH "${core}" core_length)
string(LENGTH "${export}" export_length)
math(EXPR body_length "${core_length} - ${export_length}")
string(SUBSTRING "${core}" 0 ${body_length} body)
file(WRITE ${LIB}/highlightjs/core.min.js "var hljs=function(){\"use strict\";\n${body}\nreturn ${hljs_default}}();\n")

file(COPY ${NM}/ace-builds/src-min DESTINATION ${LIB}/ace)
file(COPY ${NM}/@fortawesome/fontawesome-free/svgs DESTINATION ${LIB}/fontawesome)
