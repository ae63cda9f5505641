# Built-in HRIR tables. They are derived at build time from the measured set in resources/hrir
# by a host tool, so only the measurements and the derivation live in the repository.
# Sets ORVALUNE_BUILTIN_HRIR_DATA: the generated source that defines builtin::tableData.

add_executable(orvalune_hrir_generator "${PROJECT_SOURCE_DIR}/hrir/generator/BuiltinTableGenerator.cpp"
    "${PROJECT_SOURCE_DIR}/hrir/NetcdfDataset.cpp")
target_include_directories(orvalune_hrir_generator PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(orvalune_hrir_generator PRIVATE PkgConfig::NETCDF)
# The generated file must come out the same on every build: no fused multiply-adds, whose
# rounding differs from separate operations, and no value-changing optimisations.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(orvalune_hrir_generator PRIVATE -ffp-contract=off -fno-fast-math)
endif()

set(ORVALUNE_BUILTIN_HRIR_SOFA "${PROJECT_SOURCE_DIR}/resources/hrir/HRIR_L2354.sofa")
set(ORVALUNE_BUILTIN_HRIR_DATA "${CMAKE_BINARY_DIR}/generated/BuiltinHrirData.cpp")

add_custom_command(
    OUTPUT "${ORVALUNE_BUILTIN_HRIR_DATA}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated"
    COMMAND orvalune_hrir_generator "${ORVALUNE_BUILTIN_HRIR_SOFA}" "${ORVALUNE_BUILTIN_HRIR_DATA}"
    DEPENDS orvalune_hrir_generator "${ORVALUNE_BUILTIN_HRIR_SOFA}"
    COMMENT "Generating the built-in HRIR tables"
    VERBATIM)

# Several targets compile the generated file. With Makefile generators each of them would carry
# its own copy of the rule above and could run it at the same moment, so those targets depend
# on this one instead, which runs it once.
add_custom_target(orvalune_builtin_hrir_data DEPENDS "${ORVALUNE_BUILTIN_HRIR_DATA}")
