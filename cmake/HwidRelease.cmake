# The release build (configure preset "release"). It compiles nothing of its
# own: it configures and builds the presets i686 and x86_64 in build
# directories of its own (build/release/i686, build/release/x86_64, so that
# a developer's trees of the same presets keep their settings) with this
# build's key, joins the classes and both
# libraries into hwid-<version>.jar here, and has each of the two builds make
# its Debian package with that jar. Its tests (ctest label packaging) check
# the jar, the installed trees and the packages of both architectures.
include(cmake/HwidScrambleKey.cmake)
include(cmake/HwidJdks.cmake)
find_package(Java 1.8 REQUIRED COMPONENTS Development)

set(HWID_RELEASE_JAR ${CMAKE_BINARY_DIR}/hwid-${PROJECT_VERSION}.jar)
set(HWID_I686_BUILD_DIR ${CMAKE_BINARY_DIR}/i686)
set(HWID_X86_64_BUILD_DIR ${CMAKE_BINARY_DIR}/x86_64)
cmake_host_system_information(RESULT HWID_JOBS QUERY NUMBER_OF_LOGICAL_CORES)

foreach(Preset i686 x86_64)
    add_custom_target(hwid_build_${Preset} ALL
        COMMAND ${CMAKE_COMMAND} --preset ${Preset} -B ${CMAKE_BINARY_DIR}/${Preset}
                -DHWID_SCRAMBLE_KEY=${HWID_SCRAMBLE_KEY} -DHWID_DIST_JAR=${HWID_RELEASE_JAR}
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/${Preset} --parallel ${HWID_JOBS}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Configuring and building the preset ${Preset}"
        USES_TERMINAL VERBATIM)
endforeach()
# One after the other: each build uses every core.
add_dependencies(hwid_build_x86_64 hwid_build_i686)

add_custom_target(hwid_release_jar ALL
    COMMAND ${CMAKE_COMMAND} -DJAR_TOOL=${Java_JAR_EXECUTABLE}
            -DCLASSES_JAR=${HWID_X86_64_BUILD_DIR}/java/hwid.jar
            -DOUTPUT=${HWID_RELEASE_JAR} -DVERSION=${PROJECT_VERSION}
            "-DLIBRARIES=linux-x86=${HWID_I686_BUILD_DIR}/native/libhwid.so$<SEMICOLON>linux-x86_64=${HWID_X86_64_BUILD_DIR}/native/libhwid.so"
            -P ${PROJECT_SOURCE_DIR}/cmake/HwidAssembleJar.cmake
    BYPRODUCTS ${HWID_RELEASE_JAR}
    COMMENT "Creating Java archive hwid-${PROJECT_VERSION}.jar (linux-x86, linux-x86_64)"
    VERBATIM)
add_dependencies(hwid_release_jar hwid_build_i686 hwid_build_x86_64)

foreach(Preset i686 x86_64)
    add_custom_target(hwid_package_${Preset} ALL
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/${Preset} --target package
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Packaging the preset ${Preset}"
        USES_TERMINAL VERBATIM)
    add_dependencies(hwid_package_${Preset} hwid_release_jar)
endforeach()

option(HWID_BUILD_TESTS "Build the test suite" ON)
if(HWID_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/packaging)
endif()
