# Adds an LV2 plug-in class to the description that JUCE's LV2 helper generated:
#   cmake -DTTL=<bundle>/dsp.ttl -DURI=<plug-in URI> -DCLASS=<prefixed class, e.g. lv2:SpatialPlugin>
#         -P Lv2PluginClass.cmake
# JUCE 7.0.5 types every effect "a lv2:Plugin" (synths "a lv2:InstrumentPlugin") and has no
# setting for the class. The class is added next to lv2:Plugin, which stays for hosts that
# look for it. Running it again on a file that already has the class changes nothing; a file
# in which the plug-in's type line is not found stops the build, so that a change in how JUCE
# writes the description cannot drop the class unnoticed.
foreach(variable TTL URI CLASS)
    if(NOT ${variable})
        message(FATAL_ERROR "Lv2PluginClass.cmake: ${variable} is not set")
    endif()
endforeach()

file(READ "${TTL}" text)
# With a window, JUCE names the plug-in's UI on the line between the subject and its type.
set(uiLine "\tui:ui <${URI}:UI> ;\n")
set(plain "<${URI}>\n${uiLine}\ta lv2:Plugin ;\n")
set(classed "<${URI}>\n${uiLine}\ta lv2:Plugin , ${CLASS} ;\n")

include("${CMAKE_CURRENT_LIST_DIR}/TtlReplaceOnce.cmake")
ttl_replace_once(text "the line typing <${URI}> as lv2:Plugin" "${plain}" "${classed}" "${TTL}")
file(WRITE "${TTL}" "${text}")
