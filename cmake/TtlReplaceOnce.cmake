# For the scripts that complete the description JUCE's LV2 helper writes:
# ttl_replace_once(<text variable> <what> <plain> <completed> <ttl path>) replaces `plain` by
# `completed` in the text. Text that already holds `completed` is left as it is, so that a
# script can run again; `plain` found other than exactly once stops the build, naming `what`,
# so that a change in how JUCE writes the description cannot go unnoticed.
function(ttl_replace_once textVariable what plain completed ttl)
    set(text "${${textVariable}}")
    string(FIND "${text}" "${completed}" completedAt)
    if(completedAt GREATER_EQUAL 0)
        return()
    endif()
    string(FIND "${text}" "${plain}" plainAt)
    string(FIND "${text}" "${plain}" lastPlainAt REVERSE)
    if(plainAt LESS 0 OR NOT plainAt EQUAL lastPlainAt)
        message(FATAL_ERROR "${ttl}: ${what} was not found exactly once")
    endif()
    string(REPLACE "${plain}" "${completed}" text "${text}")
    set(${textVariable} "${text}" PARENT_SCOPE)
endfunction()
