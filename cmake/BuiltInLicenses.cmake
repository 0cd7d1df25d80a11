# The licences of what is compiled into the binary besides Qt (dtl, QDarkStyleSheet's theme),
# copied into a plugin folder's licenses/. Included by the folder scripts, which get the list as
# BUILT_IN_LICENSES: entries "<name>=<copyright file>".
function(quillvane_copy_built_in_licenses output_dir)
    file(MAKE_DIRECTORY "${output_dir}/licenses")
    foreach(entry IN LISTS BUILT_IN_LICENSES)
        if(NOT entry MATCHES "^([^=]+)=(.+)$")
            message(FATAL_ERROR "BUILT_IN_LICENSES entry '${entry}' is not <name>=<file>")
        endif()
        if(NOT EXISTS "${CMAKE_MATCH_2}")
            message(FATAL_ERROR "${CMAKE_MATCH_2} is missing: the licence of ${CMAKE_MATCH_1} would not be in the folder")
        endif()
        file(COPY_FILE "${CMAKE_MATCH_2}" "${output_dir}/licenses/${CMAKE_MATCH_1}.txt")
    endforeach()
endfunction()
