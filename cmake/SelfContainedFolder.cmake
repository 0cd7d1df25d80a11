# Assembles the self-contained Linux plugin folder: a copy of the plugin folder plus the Qt
# libraries the binary needs, the Qt plugins it loads at run time and a qt.conf pointing Qt at
# them. The binary finds lib/ through its RPATH ($ORIGIN/lib, set in app/CMakeLists.txt).
# Run in script mode by the plugin-folder-self-contained target:
#   cmake -DPLUGIN_DIR=<plugin folder> -DOUTPUT_DIR=<new folder> -DQT_PLUGINS_DIR=<Qt's plugins>
#         -DSTRIP=<strip> [-DBUILT_IN_LICENSES=<name>=<file>;...] -P SelfContainedFolder.cmake
cmake_minimum_required(VERSION 3.21)

foreach(variable IN ITEMS PLUGIN_DIR OUTPUT_DIR QT_PLUGINS_DIR STRIP)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

# The Qt plugins the binary loads at run time, by their path under Qt's plugins folder.
set(qt_plugins
    # X11 (also through XWayland); Wayland with the standard shell and client-side window
    # decorations, for sandboxes that get no X11 on a Wayland session (OpenDeck's Flatpak) - Qt 6.4
    # draws decorations only where its EGL buffer integration works; offscreen for runs without a
    # display.
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
    platforms/libqoffscreen.so
    # Typing a prompt: compose sequences and dead keys, and input methods through IBus.
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
    # HTTPS through the system's OpenSSL, and the GIF loader animation (PNG is built into Qt Gui).
    tls/libqopensslbackend.so
    imageformats/libqgif.so
)

# What every Linux desktop provides itself, so the folder does not carry it: docs/packaging.md lists
# these as what the plugin expects, and tools/check-portable.sh runs the folder on a Debian root
# that has exactly these. Matched against library names before they are looked up, so their own
# dependencies are the system's business too.
set(system_libraries
    # The C and C++ runtime, which must match the system's own loader.
    [[^ld-linux]] [[^lib(c|m|dl|rt|pthread|resolv)\.so]] [[^lib(stdc\+\+|gcc_s)\.so]]
    # Clients of the display server, and the session's keyboard maps: X11, xcb, Wayland, xkbcommon.
    [[^lib(X|xcb|xkbcommon|wayland-)]] [[^lib(SM|ICE)\.so]]
    # OpenGL dispatch to the system's graphics driver; fonts, with the system's font configuration.
    [[^lib(EGL|GLX|OpenGL|GLdispatch)\.so]] [[^lib(fontconfig|freetype|harfbuzz)\.so]]
    # Desktop services, and the system's security libraries that get its security updates.
    [[^lib(glib-2\.0|dbus-1|gssapi_krb5|ssl|crypto)\.so]]
    # Compression that every system has.
    [[^lib(z|zstd|png16|brotlidec|brotlicommon)\.so]]
)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(COPY "${PLUGIN_DIR}/" DESTINATION "${OUTPUT_DIR}")
set(binary "${OUTPUT_DIR}/quillvane")
# The folder ships: without the symbols a build may carry (a Debug build's are most of its size).
execute_process(COMMAND "${STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${binary}")
endif()

set(modules)
foreach(plugin IN LISTS qt_plugins)
    set(source "${QT_PLUGINS_DIR}/${plugin}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "The Qt plugin ${source} is missing. On Debian the Wayland ones come with "
            "qt6-wayland, the others with libqt6gui6 and libqt6network6 (tools/install-deps.sh installs them).")
    endif()
    get_filename_component(folder "${plugin}" DIRECTORY)
    file(MAKE_DIRECTORY "${OUTPUT_DIR}/plugins/${folder}")
    file(COPY_FILE "${source}" "${OUTPUT_DIR}/plugins/${plugin}")
    list(APPEND modules "${source}")
endforeach()

file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${binary}"
    MODULES ${modules}
    PRE_EXCLUDE_REGEXES ${system_libraries}
    RESOLVED_DEPENDENCIES_VAR carried
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(unresolved)
    message(FATAL_ERROR "Libraries not found on this system: ${unresolved}")
endif()
foreach(name IN LISTS conflicting_FILENAMES)
    # A merged /usr shows one file under two folders; only two different files are a conflict.
    set(real_paths)
    foreach(path IN LISTS conflicting_${name})
        file(REAL_PATH "${path}" real_path)
        list(APPEND real_paths "${real_path}")
    endforeach()
    list(REMOVE_DUPLICATES real_paths)
    list(LENGTH real_paths count)
    if(count GREATER 1)
        message(FATAL_ERROR "Two different ${name} on this system: ${conflicting_${name}}")
    endif()
    list(GET conflicting_${name} 0 path)
    list(APPEND carried "${path}")
endforeach()

# Each library under the name the loader asks for, as a plain file: the package keeps no links.
file(MAKE_DIRECTORY "${OUTPUT_DIR}/lib")
foreach(library IN LISTS carried)
    get_filename_component(name "${library}" NAME)
    file(COPY_FILE "${library}" "${OUTPUT_DIR}/lib/${name}")
endforeach()

file(WRITE "${OUTPUT_DIR}/qt.conf" "[Paths]\nPrefix = .\nLibraries = lib\nPlugins = plugins\n")

# The licences of what the folder carries, as Debian ships them: each source package's copyright
# file, and the common licence texts those name.
find_program(dpkg_query dpkg-query)
if(dpkg_query)
    set(packages)
    foreach(file IN LISTS carried modules)
        file(REAL_PATH "${file}" real_file)
        execute_process(COMMAND "${dpkg_query}" --search "${real_file}"
            OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
        if(result EQUAL 0 AND owner MATCHES "^([^:,]+)")
            list(APPEND packages "${CMAKE_MATCH_1}")
        else()
            message(WARNING "No Debian package owns ${real_file}: its licence is not in the folder")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    file(MAKE_DIRECTORY "${OUTPUT_DIR}/licenses")
    set(common_licenses)
    foreach(package IN LISTS packages)
        execute_process(COMMAND "${dpkg_query}" --show "--showformat=\${source:Package}" "${package}"
            OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(copyright "/usr/share/doc/${package}/copyright")
        if(NOT EXISTS "${copyright}")
            message(WARNING "${copyright} is missing: that licence is not in the folder")
            continue()
        endif()
        file(COPY_FILE "${copyright}" "${OUTPUT_DIR}/licenses/${source}.txt")
        file(STRINGS "${copyright}" mentions REGEX "/usr/share/common-licenses/")
        string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${mentions}")
        list(APPEND common_licenses ${named})
    endforeach()
    list(REMOVE_DUPLICATES common_licenses)
    file(MAKE_DIRECTORY "${OUTPUT_DIR}/licenses/common")
    foreach(text IN LISTS common_licenses)
        if(EXISTS "${text}")
            get_filename_component(name "${text}" NAME)
            file(COPY_FILE "${text}" "${OUTPUT_DIR}/licenses/common/${name}")
        endif()
    endforeach()
else()
    message(WARNING "dpkg-query not found: the folder carries no licence texts of its libraries")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/BuiltInLicenses.cmake")
quillvane_copy_built_in_licenses("${OUTPUT_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/FolderSummary.cmake")
quillvane_folder_summary("${OUTPUT_DIR}" "Self-contained plugin folder" "${carried}" "libraries in lib/")
