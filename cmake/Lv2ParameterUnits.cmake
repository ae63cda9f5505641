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

file(READ "${TTL}" text)
foreach(entry IN LISTS UNITS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 id)
    list(GET pair 1 unit)
    set(plain "plug:${id}\n\ta lv2:Parameter ;\n")
    set(withUnit "${plain}\tunits:unit ${unit} ;\n")

    string(FIND "${text}" "${withUnit}" unitAt)
    if(unitAt GREATER_EQUAL 0)
        continue()
    endif()
    string(FIND "${text}" "${plain}" plainAt)
    string(FIND "${text}" "${plain}" lastPlainAt REVERSE)
    if(plainAt LESS 0 OR NOT plainAt EQUAL lastPlainAt)
        message(FATAL_ERROR "${TTL}: the description of parameter '${id}' was not found exactly once")
    endif()
    string(REPLACE "${plain}" "${withUnit}" text "${text}")
endforeach()
file(WRITE "${TTL}" "${text}")
