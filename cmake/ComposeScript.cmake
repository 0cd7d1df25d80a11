# Writes the settings pages' one script, pi.js, from its parts in the order given (each a classic
# script adding itself to one namespace), with the presets' list put in where a part marks it, so
# the list has one source, which the plugin binary reads as well. One file: both hosts load the
# page from the plugin folder, Stream Deck from disk and OpenDeck over http in an iframe.
#   cmake -DPARTS=<dir> -DORDER=<a,b,...> -DPRESETS=<presets.json> -DOUTPUT=<file> -P ComposeScript.cmake
string(REPLACE "," ";" order "${ORDER}")
set(script "// SPDX-License-Identifier: MIT\n// Joined at build time from bundle/pi/parts: edit those.\n'use strict';\n")
foreach(part IN LISTS order)
    file(READ "${PARTS}/${part}.js" text)
    string(APPEND script "\n// ---- parts/${part}.js\n${text}")
endforeach()
file(READ "${PRESETS}" presets)
string(STRIP "${presets}" presets)
set(marker "/* @presets.json */ []")
string(FIND "${script}" "${marker}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "no part in ${PARTS} marks where the presets go")
endif()
string(REPLACE "${marker}" "${presets}" script "${script}")
file(WRITE "${OUTPUT}" "${script}")
