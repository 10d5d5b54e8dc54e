# Script (cmake -P): builds the Debian packages of one architecture from the
# install components of a build, with Debian's own tools: dpkg-shlibdeps for
# the library dependencies, dpkg-gencontrol for the control file (fields from
# packaging/debian/control, version checked against its changelog) and
# dpkg-deb. ARCH "all" builds the architecture-independent packages.
#
#   cmake -DSOURCE_DIR=<checkout> -DBUILD_DIR=<build> -DARCH=i386|amd64|arm64|all
#         -DVERSION=<x.y.z> -DWORK_DIR=<dir> -DOUTPUT_DIR=<dir> -P HwidDebian.cmake
foreach(Required SOURCE_DIR BUILD_DIR ARCH VERSION WORK_DIR OUTPUT_DIR)
    if(NOT DEFINED ${Required})
        message(FATAL_ERROR "HwidDebian: ${Required} is not set")
    endif()
endforeach()

# The install component each package is made of.
set(hwid_component_libhwid1 runtime)
set(hwid_component_libhwid-dev development)
set(hwid_component_hwid tool)
set(hwid_component_libhwid-java java)
set(hwid_component_hwid-register register)

set(Debian ${SOURCE_DIR}/packaging/debian)
execute_process(COMMAND dpkg-parsechangelog -l ${Debian}/changelog -S Version
                OUTPUT_VARIABLE ChangelogVersion OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT ChangelogVersion STREQUAL VERSION)
    message(FATAL_ERROR "HwidDebian: packaging/debian/changelog starts with ${ChangelogVersion}, "
                        "the project is ${VERSION}: add an entry for ${VERSION}")
endif()

# dpkg-gencontrol and dpkg-shlibdeps work in a directory holding debian/.
set(Top ${WORK_DIR}/${ARCH})
file(REMOVE_RECURSE ${Top})
file(MAKE_DIRECTORY ${Top}/debian ${OUTPUT_DIR})
file(COPY ${Debian}/control ${Debian}/changelog DESTINATION ${Top}/debian)
if(ARCH STREQUAL all)
    set(HostArch amd64)
else()
    set(HostArch ${ARCH})
endif()
set(Env ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${HostArch})
execute_process(COMMAND ${Env} dpkg-architecture -qDEB_HOST_MULTIARCH
                OUTPUT_VARIABLE Triplet OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The packages of the control file whose Architecture this run builds.
file(STRINGS ${Debian}/control Lines REGEX "^(Package|Architecture):")
set(Packages "")
foreach(Line IN LISTS Lines)
    if(Line MATCHES "^Package: *(.+)$")
        set(Package ${CMAKE_MATCH_1})
    elseif(Line MATCHES "^Architecture: *(.+)$")
        if(CMAKE_MATCH_1 STREQUAL all AND ARCH STREQUAL all)
            list(APPEND Packages ${Package})
        elseif(NOT CMAKE_MATCH_1 STREQUAL all AND NOT ARCH STREQUAL all)
            list(APPEND Packages ${Package})
        endif()
    endif()
endforeach()

# Documentation shared by the packages of every architecture (Multi-Arch: same)
# must be the same bytes in each: gzip -n leaves out the name and time.
execute_process(COMMAND gzip -9nc ${Debian}/changelog OUTPUT_FILE ${Top}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

foreach(Package IN LISTS Packages)
    set(Component ${hwid_component_${Package}})
    if(NOT Component)
        message(FATAL_ERROR "HwidDebian: no install component for the package ${Package}")
    endif()
    set(Stage ${Top}/debian/${Package})
    file(MAKE_DIRECTORY ${Stage}/DEBIAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${Stage}
                    ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${Component} --prefix /usr --strip
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL ${Debian}/copyright ${Top}/changelog.gz DESTINATION ${Stage}/usr/share/doc/${Package}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

    if(Component STREQUAL runtime)
        # Programs linked against the library depend on this package, and
        # dpkg runs ldconfig once after it is installed or removed.
        string(REGEX MATCH "^[0-9]+" Major ${VERSION})
        file(WRITE ${Stage}/DEBIAN/shlibs "libhwid ${Major} ${Package} (>= ${VERSION})\n")
        file(WRITE ${Stage}/DEBIAN/triggers "activate-noawait ldconfig\n")
        set(Runtime ${Stage})
    endif()

    file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE ${Stage} ${Stage}/usr/*)
    list(SORT Files)
    set(Objects "")
    set(Md5sums "")
    foreach(File IN LISTS Files)
        if(IS_SYMLINK ${Stage}/${File})
            continue()
        endif()
        file(MD5 ${Stage}/${File} Md5)
        string(APPEND Md5sums "${Md5}  ${File}\n")
        file(READ ${Stage}/${File} Magic LIMIT 4 HEX)
        if(Magic STREQUAL "7f454c46")
            list(APPEND Objects debian/${Package}/${File})
        endif()
    endforeach()
    file(WRITE ${Stage}/DEBIAN/md5sums "${Md5sums}")

    file(TOUCH ${Top}/debian/${Package}.substvars)
    if(Objects)
        execute_process(COMMAND ${Env} dpkg-shlibdeps -Tdebian/${Package}.substvars
                                -S${Runtime} -l${Runtime}/usr/lib/${Triplet} ${Objects}
                        WORKING_DIRECTORY ${Top} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(COMMAND ${Env} dpkg-gencontrol -p${Package} -Pdebian/${Package} -v${VERSION}
                            -Tdebian/${Package}.substvars -fdebian/files
                    WORKING_DIRECTORY ${Top} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build debian/${Package} ${OUTPUT_DIR}
                    WORKING_DIRECTORY ${Top} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
