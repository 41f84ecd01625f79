# Copies the program's own resources and the web libraries that its pages inline into a
# "resources" folder beside the executable, where the program looks for them.
set(QUENDREL_RESOURCES_DIR ${CMAKE_BINARY_DIR}/resources)

function(quendrel_add_resources target)
    add_custom_target(quendrel_resources ALL
        COMMAND ${CMAKE_COMMAND}
                -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -DDEST_DIR=${QUENDREL_RESOURCES_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/CopyResources.cmake
        COMMENT "Copying resources and web libraries"
        VERBATIM)
    add_dependencies(${target} quendrel_resources)

    # The icon data, generated from the icon set's SVG files; remade only when they change.
    set(icon_package ${CMAKE_SOURCE_DIR}/web/node_modules/@fortawesome/fontawesome-free)
    set(icon_data ${QUENDREL_RESOURCES_DIR}/lib/fontawesome/icons.json)
    add_custom_command(OUTPUT ${icon_data}
        COMMAND ${CMAKE_COMMAND} -DSVG_DIR=${icon_package}/svgs -DOUTPUT=${icon_data}
                -P ${CMAKE_SOURCE_DIR}/tools/MakeIconData.cmake
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/MakeIconData.cmake ${icon_package}/package.json
        COMMENT "Generating the icon data"
        VERBATIM)
    add_custom_target(quendrel_icon_data DEPENDS ${icon_data})
    add_dependencies(quendrel_resources quendrel_icon_data)
endfunction()
