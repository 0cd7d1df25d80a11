# Assembles the Windows plugin folder: a copy of the plugin folder plus the DLLs quillvane.exe
# loads (Qt's, QtKeychain's and the MinGW runtime), found by what each file imports, the Qt plugins it loads
# at run time, a qt.conf and the licences. Qt's deployment tool (windeployqt) does not run here,
# so the imports are read with MinGW's objdump. Everything carried is stripped.
# Run in script mode by the plugin-folder-windows target:
#   cmake -DPLUGIN_DIR=<plugin folder> -DOUTPUT_DIR=<new folder> -DQT_PREFIX=<Qt for MinGW>
#         -DSEARCH_DIRS=<folders with the MinGW runtime DLLs> -DOBJDUMP=<objdump> -DSTRIP=<strip>
#         [-DBUILT_IN_LICENSES=<name>=<file>;...]
#         [-DLIBRARY_PREFIXES=<install folders of other libraries built here, each with bin/ and licenses/>]
#         -P WindowsFolder.cmake
cmake_minimum_required(VERSION 3.21)

foreach(variable IN ITEMS PLUGIN_DIR OUTPUT_DIR QT_PREFIX SEARCH_DIRS OBJDUMP STRIP)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

# The Qt plugins quillvane.exe loads, by their path under Qt's plugins folder; they go beside
# the executable, where Qt looks first.
set(qt_plugins
    # The windows platform; HTTPS through Windows' own schannel; the GIF loader animation (PNG
    # is built into Qt Gui).
    platforms/qwindows.dll
    tls/qschannelbackend.dll
    imageformats/qgif.dll
)

# What every Windows 10 has: the system's own DLLs are never carried.
set(system_dlls [[^(api-ms-win-|ext-ms-win-)]]
    [[^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|comctl32)\.dll$]]
    [[^(ws2_32|iphlpapi|dnsapi|netapi32|winmm|imm32|dwmapi|uxtheme|version|userenv|wtsapi32)\.dll$]]
    [[^(crypt32|secur32|ncrypt|bcrypt|authz|mpr|setupapi|shcore|rpcrt4|d3d9|d3d11|d3d12)\.dll$]] [[^winspool\.drv$]]
    [[^(dxgi|dwrite|d2d1|dcomp|msvcrt|ntdll|normaliz|usp10|wininet|winhttp|cfgmgr32|powrprof|dbghelp)\.dll$]]
)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(COPY "${PLUGIN_DIR}/" DESTINATION "${OUTPUT_DIR}")
# The Linux manifest names a binary this folder does not hold: the package is for Windows.
file(REMOVE "${OUTPUT_DIR}/manifest.linux.json")
set(binary "${OUTPUT_DIR}/quillvane.exe")
if(NOT EXISTS "${binary}")
    message(FATAL_ERROR "${binary} is missing: this is not a Windows build's plugin folder")
endif()

set(queue "${binary}")
foreach(plugin IN LISTS qt_plugins)
    set(source "${QT_PREFIX}/plugins/${plugin}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "The Qt plugin ${source} is missing: is ${QT_PREFIX} built by tools/windows/build-qt.sh?")
    endif()
    get_filename_component(folder "${plugin}" DIRECTORY)
    file(MAKE_DIRECTORY "${OUTPUT_DIR}/${folder}")
    file(COPY_FILE "${source}" "${OUTPUT_DIR}/${plugin}")
    list(APPEND queue "${OUTPUT_DIR}/${plugin}")
endforeach()

set(library_bin_dirs)
foreach(library_prefix IN LISTS LIBRARY_PREFIXES)
    if(NOT EXISTS "${library_prefix}/licenses")
        message(FATAL_ERROR "${library_prefix}/licenses is missing: is ${library_prefix} built by tools/windows/?")
    endif()
    list(APPEND library_bin_dirs "${library_prefix}/bin")
endforeach()

# Breadth first through the import tables: a DLL found in Qt's bin folder, another library's or the MinGW runtime
# is carried and read in turn; one of the system's is left; anything else is an error, since
# Windows would refuse to start the plugin without it.
set(seen)
set(carried)
while(queue)
    list(POP_FRONT queue file)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} could not read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(entry IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${entry}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" lower)
        if(lower IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${lower}")
        set(found "")
        foreach(dir IN ITEMS "${QT_PREFIX}/bin" ${library_bin_dirs} ${SEARCH_DIRS})
            if(EXISTS "${dir}/${name}")
                set(found "${dir}/${name}")
                break()
            endif()
        endforeach()
        if(found)
            file(COPY_FILE "${found}" "${OUTPUT_DIR}/${name}")
            list(APPEND carried "${found}")
            list(APPEND queue "${OUTPUT_DIR}/${name}")
            continue()
        endif()
        set(system FALSE)
        foreach(pattern IN LISTS system_dlls)
            if(lower MATCHES "${pattern}")
                set(system TRUE)
            endif()
        endforeach()
        if(NOT system)
            message(FATAL_ERROR "${file} imports ${name}, which is neither Windows' own nor found in "
                "${QT_PREFIX}/bin, ${library_bin_dirs} or ${SEARCH_DIRS}")
        endif()
    endforeach()
endwhile()

file(GLOB_RECURSE binaries "${OUTPUT_DIR}/*.exe" "${OUTPUT_DIR}/*.dll")
foreach(file IN LISTS binaries)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${STRIP} failed on ${file}")
    endif()
endforeach()

# Qt would otherwise look for its plugins under the folder it was built into.
file(WRITE "${OUTPUT_DIR}/qt.conf" "[Paths]\r\nPrefix = .\r\nPlugins = .\r\n")

# The licences: Qt's (with Debian's copyright file for qtbase, which also covers the third-party
# code built into it), those the other libraries' builds installed, and the MinGW runtime's as
# Debian ships them.
file(MAKE_DIRECTORY "${OUTPUT_DIR}/licenses")
if(NOT EXISTS "${QT_PREFIX}/licenses")
    message(FATAL_ERROR "${QT_PREFIX}/licenses is missing: is ${QT_PREFIX} built by tools/windows/build-qt.sh?")
endif()
file(COPY "${QT_PREFIX}/licenses/" DESTINATION "${OUTPUT_DIR}/licenses/qt")
foreach(library_prefix IN LISTS LIBRARY_PREFIXES)
    file(COPY "${library_prefix}/licenses/" DESTINATION "${OUTPUT_DIR}/licenses")
endforeach()
find_program(dpkg_query dpkg-query)
foreach(library IN LISTS carried)
    get_filename_component(library_dir "${library}" DIRECTORY)
    if(library MATCHES "^${QT_PREFIX}/" OR library_dir IN_LIST library_bin_dirs)
        continue()
    endif()
    file(REAL_PATH "${library}" real_library)
    set(owner "")
    if(dpkg_query)
        execute_process(COMMAND "${dpkg_query}" --search "${real_library}"
            OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    endif()
    set(package "")
    if(owner MATCHES "^([^:,]+)")
        set(package "${CMAKE_MATCH_1}")
    endif()
    if(NOT package OR NOT EXISTS "/usr/share/doc/${package}/copyright")
        message(FATAL_ERROR "No licence found for ${real_library}")
    endif()
    file(COPY_FILE "/usr/share/doc/${package}/copyright" "${OUTPUT_DIR}/licenses/${package}.txt")
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/BuiltInLicenses.cmake")
quillvane_copy_built_in_licenses("${OUTPUT_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/FolderSummary.cmake")
quillvane_folder_summary("${OUTPUT_DIR}" "Windows plugin folder" "${carried}" "DLLs beside quillvane.exe")
