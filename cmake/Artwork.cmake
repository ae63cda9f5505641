# The window's pictures and font. The pictures are drawn at build time by a host tool from the
# code in gui/artwork, the font comes from Debian's fonts-roboto-unhinted; both are embedded as
# byte arrays. Sets ORVALUNE_ARTWORK_DATA (the generated source) and ORVALUNE_ARTWORK_INCLUDE_DIR
# (where its header is).

find_file(ORVALUNE_ROBOTO_REGULAR Roboto-Regular.ttf
    PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF /usr/share/fonts/truetype/roboto/unhinted
    NO_DEFAULT_PATH REQUIRED)

# A sanitizer tree can take the pictures another tree drew (its generated/artwork folder):
# drawing them under ThreadSanitizer takes many minutes and tests nothing the other tree's run
# does not.
set(ORVALUNE_ARTWORK_FROM "" CACHE PATH "Folder with ArtworkData.cpp/.h drawn by another build tree")

set(ORVALUNE_ARTWORK_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated/artwork")
set(ORVALUNE_ARTWORK_DATA "${ORVALUNE_ARTWORK_INCLUDE_DIR}/ArtworkData.cpp")

if(ORVALUNE_ARTWORK_FROM)
    add_custom_command(
        OUTPUT "${ORVALUNE_ARTWORK_DATA}" "${ORVALUNE_ARTWORK_INCLUDE_DIR}/ArtworkData.h"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORVALUNE_ARTWORK_INCLUDE_DIR}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${ORVALUNE_ARTWORK_FROM}/ArtworkData.cpp"
                "${ORVALUNE_ARTWORK_FROM}/ArtworkData.h" "${ORVALUNE_ARTWORK_INCLUDE_DIR}"
        DEPENDS "${ORVALUNE_ARTWORK_FROM}/ArtworkData.cpp" "${ORVALUNE_ARTWORK_FROM}/ArtworkData.h"
        COMMENT "Taking the window's pictures from ${ORVALUNE_ARTWORK_FROM}"
        VERBATIM)
else()
    add_executable(orvalune_artwork
        "${PROJECT_SOURCE_DIR}/gui/artwork/ArtworkTool.cpp"
        "${PROJECT_SOURCE_DIR}/gui/artwork/ArtworkPainter.cpp")
    target_include_directories(orvalune_artwork PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(orvalune_artwork PRIVATE orvalune_juce_host)
    # The pictures must come out the same on every build (see the HRIR generator).
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(orvalune_artwork PRIVATE -ffp-contract=off -fno-fast-math)
    endif()

    add_custom_command(
        OUTPUT "${ORVALUNE_ARTWORK_DATA}" "${ORVALUNE_ARTWORK_INCLUDE_DIR}/ArtworkData.h"
        COMMAND orvalune_artwork "${ORVALUNE_ROBOTO_REGULAR}" "${ORVALUNE_ARTWORK_INCLUDE_DIR}"
                "${CMAKE_BINARY_DIR}/artwork"
        DEPENDS orvalune_artwork "${ORVALUNE_ROBOTO_REGULAR}"
        COMMENT "Drawing the window's pictures"
        VERBATIM)
endif()
add_custom_target(orvalune_artwork_data DEPENDS "${ORVALUNE_ARTWORK_DATA}")
