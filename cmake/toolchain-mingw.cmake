# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. The posix thread model is the one
# Qt's MinGW builds use (std::thread, std::mutex); the win32 one lacks them in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLVANE_MINGW_TRIPLE}-windres)

# Libraries, headers and CMake packages come from the MinGW root (and from whatever a
# caller appends, such as the cross-built Qt); programs run at build time are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUILLVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
