# Gives parameters of the description that JUCE's LV2 helper generated their unit:
#   cmake -DTTL=<bundle>/dsp.ttl "-DUNITS=gain=units:db;yaw=units:degree" -P Lv2ParameterUnits.cmake
# JUCE 7.0.5 writes a parameter's range but not its unit, so hosts' generic controls would show
# bare numbers. Running it again on a file that already has the units changes nothing; a
# parameter whose description is not found exactly once stops the build, so that a change in
# how JUCE writes it cannot drop a unit unnoticed.
foreach(variable TTL UNITS)
    if(NOT ${variable})
        message(FATAL_ERROR "Lv2ParameterUnits.cmake: ${variable} is not set")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/TtlReplaceOnce.cmake")
file(READ "${TTL}" text)
foreach(entry IN LISTS UNITS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 id)
    list(GET pair 1 unit)
    set(plain "plug:${id}\n\ta lv2:Parameter ;\n")
    ttl_replace_once(text "the description of parameter '${id}'" "${plain}" "${plain}\tunits:unit ${unit} ;\n" "${TTL}")
endforeach()
file(WRITE "${TTL}" "${text}")
