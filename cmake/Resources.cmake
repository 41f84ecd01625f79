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
endfunction()
