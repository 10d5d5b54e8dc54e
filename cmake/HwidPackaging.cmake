# What `cmake --install` gives native and Java users beside the library and
# its headers (native/CMakeLists.txt): the CMake package hwid::hwid, the
# pkg-config file hwid.pc and the jar; and the Debian package of this
# architecture, built by CPack (`cmake --build <dir> --target package`).
include(CMakePackageConfigHelpers)

set(HWID_DIST_JAR "" CACHE FILEPATH
    "Jar to install in share/java; empty: this build's jar, which holds only this architecture's library")

set(HWID_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hwid)
install(EXPORT hwidTargets NAMESPACE hwid:: DESTINATION ${HWID_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/hwidConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/hwidConfig.cmake
    INSTALL_DESTINATION ${HWID_CMAKE_PACKAGE_DIR})
# The version file also rejects a package of the other word size, so a 32-bit
# consumer never picks up the 64-bit library.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hwidConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hwidConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/hwidConfigVersion.cmake
        DESTINATION ${HWID_CMAKE_PACKAGE_DIR})

# hwid.pc finds its prefix from its own place, so an installed tree can move.
file(RELATIVE_PATH HWID_PC_PREFIX_FROM_PCFILEDIR
     /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" HWID_PC_PREFIX_FROM_PCFILEDIR "${HWID_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(cmake/hwid.pc.in ${CMAKE_CURRENT_BINARY_DIR}/hwid.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hwid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(HWID_DIST_JAR)
    set(HWID_INSTALLED_JAR ${HWID_DIST_JAR})
else()
    get_target_property(HWID_INSTALLED_JAR hwid_platform_jar JAR_FILE)
endif()
install(FILES ${HWID_INSTALLED_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java
        RENAME hwid-${PROJECT_VERSION}.jar)
file(CREATE_LINK hwid-${PROJECT_VERSION}.jar ${CMAKE_CURRENT_BINARY_DIR}/hwid.jar SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hwid.jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(HWID_PACKAGE_MAINTAINER "hwid developers" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hwid)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "libhwid.so with its C++ header, CMake package and pkg-config file; hwid.jar for Java; the hwid tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HWID_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Depends from the libraries that libhwid.so really links (dpkg-shlibdeps),
# and a shlibs file for programs linked against it. CPack adds postinst and
# postrm scripts that run ldconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
