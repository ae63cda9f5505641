# Debian packages, made by CPack from the install rules (see scripts/package.sh):
#   orvalune       the command-line renderer with its manual page and the live sink's systemd
#                  user unit, and the standalone application with its desktop entry and icon
#   orvalune-lv2   the LV2 bundle in /usr/lib/lv2
#   orvalune-vst3  the VST3 bundle in /usr/lib/vst3
# Every package carries the copyright file and the changelog in /usr/share/doc/<package>.
# Needs the plug-in targets and the artwork tool, so trees without them make no packages.

if(NOT ORVALUNE_BUILD_PLUGIN OR NOT TARGET orvalune_artwork)
    return()
endif()

find_program(ORVALUNE_HELP2MAN help2man REQUIRED)
find_program(ORVALUNE_GZIP gzip REQUIRED)

set(ORVALUNE_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
# Where the packages install to, whatever prefix the tree itself was configured with.
set(ORVALUNE_PACKAGE_PREFIX /usr)
set(ORVALUNE_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${ORVALUNE_PACKAGING_OUT}/page")

# Debian keeps manual pages and changelogs compressed, without a name or date in the gzip header.
function(orvalune_gzip source output)
    get_filename_component(name "${output}" NAME_WLE)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${name}"
        COMMAND "${ORVALUNE_GZIP}" -9 -n -f "${name}"
        DEPENDS "${source}"
        WORKING_DIRECTORY "${ORVALUNE_PACKAGING_OUT}"
        VERBATIM)
endfunction()

# The changelog's newest entry must name the version being packaged, or dpkg and lintian would
# see a package whose history stops at an older release.
file(STRINGS "${ORVALUNE_PACKAGING_DIR}/changelog" ORVALUNE_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT ORVALUNE_CHANGELOG_HEAD MATCHES "^orvalune \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${ORVALUNE_CHANGELOG_HEAD}', "
                        "not with an entry for version ${PROJECT_VERSION}")
endif()

# The manual page is written from the program's own --help and --version, so that the two never
# disagree. SOURCE_DATE_EPOCH dates the page by the changelog's newest entry rather than by the
# day of the build, so that the same sources give the same page.
file(STRINGS "${ORVALUNE_PACKAGING_DIR}/changelog" ORVALUNE_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" ORVALUNE_RELEASE_DATE "${ORVALUNE_CHANGELOG_TRAILER}")
execute_process(COMMAND date -u -d "${ORVALUNE_RELEASE_DATE}" +%s
                OUTPUT_VARIABLE ORVALUNE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "${ORVALUNE_RELEASE_DATE}" "+%B %Y"
                OUTPUT_VARIABLE ORVALUNE_RELEASE_MONTH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
add_custom_command(
    OUTPUT "${ORVALUNE_PACKAGING_OUT}/page/orvalune.1"
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${ORVALUNE_RELEASE_EPOCH}
            "${ORVALUNE_HELP2MAN}" --no-info --section=1
            "--name=render multichannel loudspeaker mixes for headphones"
            "--output=${ORVALUNE_PACKAGING_OUT}/page/orvalune.1" $<TARGET_FILE:orvalune>
    DEPENDS orvalune
    COMMENT "Writing the manual page of orvalune from its --help"
    VERBATIM)
set(ORVALUNE_MANUAL_PAGE "${ORVALUNE_PACKAGING_OUT}/orvalune.1.gz")
orvalune_gzip("${ORVALUNE_PACKAGING_OUT}/page/orvalune.1" "${ORVALUNE_MANUAL_PAGE}")

# The application's icon, drawn by the artwork tool at the two sizes desktops ask for most.
set(ORVALUNE_ICON_SIZES 48 256)
set(ORVALUNE_ICONS)
foreach(size IN LISTS ORVALUNE_ICON_SIZES)
    set(icon "${ORVALUNE_PACKAGING_OUT}/icons/${size}x${size}/orvalune.png")
    add_custom_command(
        OUTPUT "${icon}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORVALUNE_PACKAGING_OUT}/icons/${size}x${size}"
        COMMAND orvalune_artwork --icon ${size} "${icon}"
        DEPENDS orvalune_artwork
        COMMENT "Drawing the ${size} px application icon"
        VERBATIM)
    list(APPEND ORVALUNE_ICONS "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            COMPONENT orvalune)
endforeach()

set(ORVALUNE_CHANGELOG_GZ "${ORVALUNE_PACKAGING_OUT}/changelog.gz")
orvalune_gzip("${ORVALUNE_PACKAGING_DIR}/changelog" "${ORVALUNE_CHANGELOG_GZ}")
# The standalone has no --help to write its page from; the page says how it is used.
configure_file("${ORVALUNE_PACKAGING_DIR}/orvalune-standalone.1.in" "${ORVALUNE_PACKAGING_OUT}/page/orvalune-standalone.1" @ONLY)
set(ORVALUNE_STANDALONE_MANUAL_PAGE "${ORVALUNE_PACKAGING_OUT}/orvalune-standalone.1.gz")
orvalune_gzip("${ORVALUNE_PACKAGING_OUT}/page/orvalune-standalone.1" "${ORVALUNE_STANDALONE_MANUAL_PAGE}")
add_custom_target(orvalune_package_files ALL
    DEPENDS "${ORVALUNE_MANUAL_PAGE}" "${ORVALUNE_STANDALONE_MANUAL_PAGE}" ${ORVALUNE_ICONS} "${ORVALUNE_CHANGELOG_GZ}")

install(FILES "${ORVALUNE_MANUAL_PAGE}" "${ORVALUNE_STANDALONE_MANUAL_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        COMPONENT orvalune)
# JUCE names the standalone after the product; beside the command-line `orvalune` it needs a
# name of its own.
install(PROGRAMS "$<TARGET_FILE:Orvalune_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME orvalune-standalone COMPONENT orvalune)
install(FILES "${ORVALUNE_PACKAGING_DIR}/orvalune-standalone.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT orvalune)
# The live sink as a systemd user service, where systemd looks for units that packages ship.
set(ORVALUNE_INSTALLED_PROGRAM "${ORVALUNE_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvalune")
configure_file("${ORVALUNE_PACKAGING_DIR}/orvalune-sink.service.in" "${ORVALUNE_PACKAGING_OUT}/orvalune-sink.service" @ONLY)
install(FILES "${ORVALUNE_PACKAGING_OUT}/orvalune-sink.service" DESTINATION "lib/systemd/user" COMPONENT orvalune)

set(ORVALUNE_PACKAGE_COMPONENTS orvalune lv2 vst3)
set(ORVALUNE_PACKAGE_NAME_orvalune orvalune)
set(ORVALUNE_PACKAGE_NAME_lv2 orvalune-lv2)
set(ORVALUNE_PACKAGE_NAME_vst3 orvalune-vst3)
foreach(component IN LISTS ORVALUNE_PACKAGE_COMPONENTS)
    install(FILES "${ORVALUNE_PACKAGING_DIR}/copyright" "${ORVALUNE_CHANGELOG_GZ}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${ORVALUNE_PACKAGE_NAME_${component}}" COMPONENT ${component})
endforeach()

# cmake --install --strip (and CPack) strip what install(TARGETS) installs; the standalone and the
# plug-in modules are installed as files, so they are stripped here, the way Debian strips
# programs and shared objects.
function(orvalune_strip_when_asked component)
    set(files)
    foreach(file IN LISTS ARGN)
        list(APPEND files "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}")
    endforeach()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file ${files})
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                        --strip-unneeded \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()" COMPONENT ${component})
endfunction()
orvalune_strip_when_asked(orvalune "${CMAKE_INSTALL_BINDIR}/orvalune" "${CMAKE_INSTALL_BINDIR}/orvalune-standalone")
orvalune_strip_when_asked(lv2 "${ORVALUNE_INSTALL_LV2_DIR}/Orvalune.lv2/libOrvalune.so")
orvalune_strip_when_asked(vst3 "${ORVALUNE_INSTALL_VST3_DIR}/Orvalune.vst3/Contents/x86_64-linux/Orvalune.so")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalune)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Velmora <contact@velmora.audio>")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
set(CPACK_PACKAGING_INSTALL_PREFIX "${ORVALUNE_PACKAGE_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ORVALUNE_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <contact@velmora.audio>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.audio")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE orvalune)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Control files 0644 whatever the build's umask, as dpkg-deb and lintian expect.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What dpkg-shlibdeps cannot see: JUCE opens the X11 libraries of the window with dlopen, and
# the standalone opens libjack the same way when the user picks JACK (ALSA works without it).
# JUCE's own dialogs of the standalone (audio settings) are drawn with a system font; the plug-in
# window brings its own.
set(ORVALUNE_WINDOW_LIBRARIES "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_ORVALUNE_PACKAGE_NAME orvalune)
set(CPACK_DEBIAN_ORVALUNE_PACKAGE_DEPENDS "${ORVALUNE_WINDOW_LIBRARIES}")
set(CPACK_DEBIAN_ORVALUNE_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack-0.125 | pipewire-jack, fonts-dejavu-core")
set(CPACK_DEBIAN_ORVALUNE_PACKAGE_SUGGESTS "orvalune-lv2, orvalune-vst3")
set(CPACK_DEBIAN_LV2_PACKAGE_NAME orvalune-lv2)
set(CPACK_DEBIAN_LV2_PACKAGE_DEPENDS "${ORVALUNE_WINDOW_LIBRARIES}")
set(CPACK_DEBIAN_LV2_PACKAGE_PROVIDES lv2-plugin)
set(CPACK_DEBIAN_VST3_PACKAGE_NAME orvalune-vst3)
set(CPACK_DEBIAN_VST3_PACKAGE_DEPENDS "${ORVALUNE_WINDOW_LIBRARIES}")
set(CPACK_DEBIAN_VST3_PACKAGE_PROVIDES vst3-plugin)

set(ORVALUNE_DESCRIPTION_BODY
"Orvalune renders a multichannel loudspeaker mix (mono and stereo through 5.1,
7.1, the height formats 5.1.2 to 7.1.6, and 22.2) for headphones. Every input
channel is placed as a virtual loudspeaker at the direction its layout gives
it and heard through head-related impulse responses: the built-in ones of a
Neumann KU 100 dummy head, or a measured set loaded from a SOFA file.")
set(CPACK_COMPONENT_ORVALUNE_DESCRIPTION
"headphone renderer for loudspeaker mixes (command line and standalone)
${ORVALUNE_DESCRIPTION_BODY}
.
This package provides the command-line renderer orvalune, which renders WAV,
AIFF and FLAC files, and the standalone application orvalune-standalone, which
renders live audio through ALSA or JACK.")
set(CPACK_COMPONENT_LV2_DESCRIPTION
"headphone renderer for loudspeaker mixes (LV2 plug-in)
${ORVALUNE_DESCRIPTION_BODY}
.
This package provides the LV2 plug-in, for hosts such as Ardour and Carla.")
set(CPACK_COMPONENT_VST3_DESCRIPTION
"headphone renderer for loudspeaker mixes (VST3 plug-in)
${ORVALUNE_DESCRIPTION_BODY}
.
This package provides the VST3 plug-in, for hosts such as Ardour, Bitwig Studio
and REAPER.")

include(CPack)
