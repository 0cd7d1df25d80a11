# Writes a settings page with the rows every page shares put in where the page marks them.
#   cmake -DPAGE=<page.html> -DSHARED=<shared-rows.html> -DOUTPUT=<file> -P ComposePage.cmake
file(READ "${PAGE}" page)
file(READ "${SHARED}" shared)
# The fragment's own header comments stay out of the page.
string(REGEX REPLACE "^(<!--[^\n]*-->\n)+" "" shared "${shared}")
string(REGEX MATCH "[ ]*<!-- The rows every key's page shares[^\n]*-->\n" marker "${page}")
if(NOT marker)
    message(FATAL_ERROR "${PAGE} does not mark where the shared rows go")
endif()
string(REPLACE "${marker}" "${shared}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
