# Every header compiles on its own: a header that builds only after another header's include is
# hidden by whichever source happens to include that other header first (a unity batch hides it
# best), and breaks the build of the next source that includes it alone.
#
# quendrel_add_header_check(<target> ROOT <folder> HEADERS <header>... [LIBRARIES <lib>...]
#                           [OPTIONS <option>...])
# makes an object library of one generated source per header, holding only that header's include
# (written as from ROOT, which the sources of LIBRARIES have on their include path), compiled with
# what those libraries give their users, and built with everything else.
function(quendrel_add_header_check target)
    cmake_parse_arguments(ARG "" "ROOT" "HEADERS;LIBRARIES;OPTIONS" ${ARGN})
    set(sources)
    foreach(header IN LISTS ARG_HEADERS)
        file(RELATIVE_PATH name ${ARG_ROOT} ${header})
        string(REGEX REPLACE "\\.h$" ".cpp" source "${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}")
        # Written at generation only when its text changes, so a configure run recompiles nothing.
        file(GENERATE OUTPUT ${source} CONTENT "#include \"${name}\"\n")
        list(APPEND sources ${source})
    endforeach()
    add_library(${target} OBJECT ${sources})
    # Nothing runs or links these objects: no meta-object code, no batches, no optimiser and no
    # debug information, only the parse and the checks of each header's code.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
    target_include_directories(${target} PRIVATE ${ARG_ROOT})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    target_compile_options(${target} PRIVATE ${ARG_OPTIONS} -O0 -g0)
endfunction()
