# Writes the settings pages' script with the presets' list put in where the script marks it, so
# the list has one source, which the plugin binary reads as well.
#   cmake -DSCRIPT=<pi.js> -DPRESETS=<presets.json> -DOUTPUT=<file> -P ComposeScript.cmake
file(READ "${SCRIPT}" script)
file(READ "${PRESETS}" presets)
string(STRIP "${presets}" presets)
set(marker "/* @presets.json */ []")
string(FIND "${script}" "${marker}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} does not mark where the presets go")
endif()
string(REPLACE "${marker}" "${presets}" script "${script}")
file(WRITE "${OUTPUT}" "${script}")
