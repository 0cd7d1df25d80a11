# Says how large an assembled plugin folder came out: files, MiB, and how many libraries it
# carries beside the binary. Included by the folder scripts, which run in script mode.
function(quillvane_folder_summary folder title carried_libraries where)
    file(GLOB_RECURSE files "${folder}/*")
    set(total 0)
    foreach(file IN LISTS files)
        file(SIZE "${file}" size)
        math(EXPR total "${total} + ${size}")
    endforeach()
    list(LENGTH files count)
    list(LENGTH carried_libraries libraries)
    math(EXPR megabytes "(${total} + 524288) / 1048576")
    message("${title} ${folder}: ${count} files, ${megabytes} MiB, ${libraries} ${where}")
endfunction()
