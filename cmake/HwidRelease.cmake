# The release build (configure preset "release"). It compiles nothing of its
# own: it configures and builds the presets i686, x86_64 and aarch64 in build
# directories of its own (build/release/i686, build/release/x86_64,
# build/release/aarch64, so that a developer's trees of the same presets keep
# their settings) with this build's key, joins the classes and the three
# libraries into hwid-<version>.jar here, builds the Debian packages of the
# three architectures from the builds' install components (the jar's from
# the x86_64 build, which installs this jar) and writes the Maven repository
# of org.hwid:hwid. Its tests (ctest label packaging) check the jar, the
# installed trees, the packages and the Maven artifact.
include(cmake/HwidScrambleKey.cmake)
include(cmake/HwidApplicationKey.cmake)
include(cmake/HwidJdks.cmake)
include(cmake/HwidRequire.cmake)
# The release's own steps need the amd64 JDK (jar, javadoc) and Debian's
# packaging tools; the three builds check their compilers and JDKs when
# they are configured.
set(JAVA_HOME ${HWID_JDK_HOME_AMD64})
find_package(Java 1.8 COMPONENTS Development)
if(Java_FOUND AND Java_JAVADOC_EXECUTABLE)
    set(HWID_RELEASE_JDK_FOUND TRUE)
endif()
hwid_require(HWID_RELEASE_JDK_FOUND openjdk-17-jdk-headless:amd64 "The release (jar and javadoc of ${JAVA_HOME})")
find_program(HWID_DPKG_SHLIBDEPS dpkg-shlibdeps)
hwid_require(HWID_DPKG_SHLIBDEPS dpkg-dev "Building the Debian packages (dpkg-shlibdeps, dpkg-gencontrol)")

set(HWID_RELEASE_JAR ${CMAKE_BINARY_DIR}/hwid-${PROJECT_VERSION}.jar)
set(HWID_I686_BUILD_DIR ${CMAKE_BINARY_DIR}/i686)
set(HWID_X86_64_BUILD_DIR ${CMAKE_BINARY_DIR}/x86_64)
set(HWID_AARCH64_BUILD_DIR ${CMAKE_BINARY_DIR}/aarch64)
set(HWID_CLASSES_JAR ${HWID_X86_64_BUILD_DIR}/java/hwid-classes-${PROJECT_VERSION}.jar)
# Each build runs as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says when the
# release is built, as any cmake --build would, else one per core.
cmake_host_system_information(RESULT HWID_CORES QUERY NUMBER_OF_LOGICAL_CORES)

# An application key may hold ";", which would split it into several
# arguments.
string(REPLACE ";" "$<SEMICOLON>" HWID_APPLICATION_KEY_ARGUMENT "${HWID_APPLICATION_KEY}")
foreach(Preset i686 x86_64 aarch64)
    add_custom_target(hwid_build_${Preset} ALL
        COMMAND ${CMAKE_COMMAND} --preset ${Preset} -B ${CMAKE_BINARY_DIR}/${Preset}
                -DHWID_SCRAMBLE_KEY=${HWID_SCRAMBLE_KEY} -DHWID_APPLICATION_KEY=${HWID_APPLICATION_KEY_ARGUMENT}
                -DHWID_DIST_JAR=${HWID_RELEASE_JAR}
        COMMAND sh -c "exec \"\$0\" --build \"\$1\" --parallel \"\${CMAKE_BUILD_PARALLEL_LEVEL:-\$2}\""
                ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}/${Preset} ${HWID_CORES}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Configuring and building the preset ${Preset}"
        USES_TERMINAL VERBATIM)
endforeach()
# One after the other: each build uses every core.
add_dependencies(hwid_build_x86_64 hwid_build_i686)
add_dependencies(hwid_build_aarch64 hwid_build_x86_64)

add_custom_target(hwid_release_jar ALL
    COMMAND ${CMAKE_COMMAND} -DJAR_TOOL=${Java_JAR_EXECUTABLE}
            -DCLASSES_JAR=${HWID_CLASSES_JAR}
            -DOUTPUT=${HWID_RELEASE_JAR} -DVERSION=${PROJECT_VERSION}
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            "-DLIBRARIES=linux-x86=${HWID_I686_BUILD_DIR}/native/libhwid.so$<SEMICOLON>linux-x86_64=${HWID_X86_64_BUILD_DIR}/native/libhwid.so$<SEMICOLON>linux-aarch64=${HWID_AARCH64_BUILD_DIR}/native/libhwid.so"
            -P ${PROJECT_SOURCE_DIR}/cmake/HwidAssembleJar.cmake
    BYPRODUCTS ${HWID_RELEASE_JAR}
    COMMENT "Creating Java archive hwid-${PROJECT_VERSION}.jar (linux-x86, linux-x86_64, linux-aarch64)"
    VERBATIM)
add_dependencies(hwid_release_jar hwid_build_i686 hwid_build_x86_64 hwid_build_aarch64)

# The Debian packages of the three architectures and the architecture-independent
# ones, all in packages/ (cmake/HwidDebian.cmake).
set(HWID_DEB_DIR ${CMAKE_BINARY_DIR}/packages)
foreach(Entry i386=i686 amd64=x86_64 arm64=aarch64 all=x86_64)
    string(REPLACE "=" ";" Entry ${Entry})
    list(GET Entry 0 Arch)
    list(GET Entry 1 Preset)
    add_custom_target(hwid_debs_${Arch} ALL
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}/${Preset}
                -DARCH=${Arch} -DVERSION=${PROJECT_VERSION} -DWORK_DIR=${CMAKE_BINARY_DIR}/debian
                -DOUTPUT_DIR=${HWID_DEB_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/HwidDebian.cmake
        COMMENT "Building the Debian packages of ${Arch}"
        VERBATIM)
    add_dependencies(hwid_debs_${Arch} hwid_release_jar)
endforeach()

# org.hwid:hwid as a Maven repository serves it (cmake/HwidMavenLayout.cmake).
set(HWID_MAVEN_REPOSITORY ${CMAKE_BINARY_DIR}/maven)
add_custom_target(hwid_maven ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DGENERATED_SOURCE_DIR=${HWID_X86_64_BUILD_DIR}/generated/java -DVERSION=${PROJECT_VERSION}
            -DDESCRIPTION=${PROJECT_DESCRIPTION} -DJAR=${HWID_RELEASE_JAR} -DJAR_TOOL=${Java_JAR_EXECUTABLE}
            -DJAVADOC=${Java_JAVADOC_EXECUTABLE} -DREPOSITORY=${HWID_MAVEN_REPOSITORY}
            -P ${PROJECT_SOURCE_DIR}/cmake/HwidMavenLayout.cmake
    COMMENT "Writing org.hwid:hwid:${PROJECT_VERSION} into ${HWID_MAVEN_REPOSITORY}"
    VERBATIM)
add_dependencies(hwid_maven hwid_release_jar)

option(HWID_BUILD_TESTS "Build the test suite" ON)
if(HWID_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/packaging)
    add_subdirectory(tests/docs)
endif()
