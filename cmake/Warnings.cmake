# Warnings are set per target so nothing leaks into Qt's generated code or other projects.
# The GCC/Clang set serves the MinGW build of the Windows package as well.
set(QUILLVANE_GCC_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)

function(quillvane_enable_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive-)
    else()
        target_compile_options(${target} PRIVATE ${QUILLVANE_GCC_WARNINGS})
    endif()
endfunction()
