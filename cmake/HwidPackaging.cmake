# What `cmake --install` gives native and Java users beside the library and
# its headers (native/CMakeLists.txt): the CMake package hwid::hwid, the
# pkg-config file hwid.pc, the library's JNI name and the jar (install
# component java). The release
# build makes the Debian packages from these components (HwidDebian.cmake).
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

# Debian's JVMs search lib/<triplet>/jni by default, where Debian's JNI
# packages put their libraries, but not for a versioned name: the runtime
# component puts the name System.loadLibrary("hwid") asks for there, a link
# to the library, so that the runtime package alone serves Java.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/jni)
file(CREATE_LINK ../libhwid.so.${PROJECT_VERSION_MAJOR} ${CMAKE_CURRENT_BINARY_DIR}/jni/libhwid.so SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/jni/libhwid.so DESTINATION ${CMAKE_INSTALL_LIBDIR}/jni COMPONENT runtime)

if(HWID_DIST_JAR)
    set(HWID_INSTALLED_JAR ${HWID_DIST_JAR})
else()
    get_target_property(HWID_INSTALLED_JAR hwid_platform_jar JAR_FILE)
endif()
install(FILES ${HWID_INSTALLED_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java
        RENAME hwid-${PROJECT_VERSION}.jar COMPONENT java)
file(CREATE_LINK hwid-${PROJECT_VERSION}.jar ${CMAKE_CURRENT_BINARY_DIR}/hwid.jar SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hwid.jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT java)
