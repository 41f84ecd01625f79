# Run with cmake -P. Gathers the icon set's SVG files into the icon data: one JSON object with the
# members "brands", "solid" and "regular", each mapping an icon name (its file name without
# ".svg") to the file's SVG text.
#   -DSVG_DIR=<the icon set's svgs folder> -DOUTPUT=<the JSON file to write>
if(NOT SVG_DIR OR NOT OUTPUT)
    message(FATAL_ERROR "Usage: cmake -DSVG_DIR=... -DOUTPUT=... -P MakeIconData.cmake")
endif()

# Written beside the target and renamed into place, so a reader never sees half a file.
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
set(partial ${OUTPUT}.tmp)
file(WRITE ${partial} "{")
set(style_separator "")
foreach(style IN ITEMS brands solid regular)
    if(NOT IS_DIRECTORY ${SVG_DIR}/${style})
        message(FATAL_ERROR "Missing icon folder ${SVG_DIR}/${style}")
    endif()
    file(GLOB files RELATIVE ${SVG_DIR}/${style} ${SVG_DIR}/${style}/*.svg)
    list(SORT files)
    # One style at a time: appending every icon to one growing text would copy it thousands of times.
    set(json "${style_separator}\"${style}\":{")
    set(style_separator ",")
    set(icon_separator "")
    foreach(file_name IN LISTS files)
        string(REGEX REPLACE "\\.svg$" "" icon "${file_name}")
        file(READ ${SVG_DIR}/${style}/${file_name} svg)
        string(STRIP "${svg}" svg)
        # JSON string escapes: backslash first, then quotes and the line-break characters.
        string(REPLACE "\\" "\\\\" svg "${svg}")
        string(REPLACE "\"" "\\\"" svg "${svg}")
        string(REPLACE "\n" "\\n" svg "${svg}")
        string(REPLACE "\r" "\\r" svg "${svg}")
        string(REPLACE "\t" "\\t" svg "${svg}")
        string(APPEND json "${icon_separator}\"${icon}\":\"${svg}\"")
        set(icon_separator ",")
    endforeach()
    string(APPEND json "}")
    file(APPEND ${partial} "${json}")
endforeach()
file(APPEND ${partial} "}")
file(RENAME ${partial} ${OUTPUT})
