# JUCE modules compiled once into static libraries shared by every console and test target.
# The plug-in compiles its own copy through juce_add_plugin, since its wrappers change module settings.

get_property(_orvalune_all_juce_modules GLOBAL PROPERTY _juce_module_names)

# JUCE's own sources are compiled without warnings, here and in the plug-in's copy, so that a
# warning in the build output is always one of the project's. Source properties belong to a
# directory, so the plug-in's directory calls this too.
function(orvalune_compile_juce_quietly)
    foreach(module IN LISTS _orvalune_all_juce_modules)
        get_target_property(sources juce::${module} INTERFACE_JUCE_MODULE_SOURCES)
        if(sources)
            set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS -w)
        endif()
    endforeach()
endfunction()
orvalune_compile_juce_quietly()

set(ORVALUNE_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

# orvalune_add_juce_library(<name> MODULES <module>... [DEPENDS <target>...] [DEFINITIONS <def>...])
# Compiles the listed modules' sources into <name> and exports their include path,
# availability flags and system libraries, but not their sources, to whoever links <name>.
# DEFINITIONS are module settings that <name> is compiled with and that every user of it must
# see too (they change what the module headers declare), so they are exported as well.
function(orvalune_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEPENDS;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_compile_features(${name} PUBLIC cxx_std_17)
    target_include_directories(${name} SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
    target_compile_definitions(${name} PUBLIC ${ORVALUNE_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    foreach(module IN LISTS ARG_MODULES)
        get_target_property(sources juce::${module} INTERFACE_JUCE_MODULE_SOURCES)
        target_sources(${name} PRIVATE ${sources})
        target_compile_definitions(${name} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
        get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^juce::" "" bare "${link}")
            if(link AND NOT bare IN_LIST _orvalune_all_juce_modules)
                target_link_libraries(${name} PUBLIC ${link})
            endif()
        endforeach()
    endforeach()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
