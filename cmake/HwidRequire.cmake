# hwid_require(FOUND PACKAGES PURPOSE): stops configure when a dependency of
# the chosen parts is missing, naming the Debian packages (a space-separated
# list) that bring it and the commands that install them. Libraries linked
# into target code must come from the target's half of multiarch: such
# callers append HWID_DEBIAN_ARCH_SUFFIX (":i386" in the i686 build,
# ":arm64" in the aarch64 build, empty otherwise) to the package name. A
# package of another architecture than the machine's installs only once
# that architecture is enabled and apt has read its lists, so the hint
# starts with those two steps.
function(hwid_require found packages purpose)
    if(${found})
        return()
    endif()
    separate_arguments(package_list UNIX_COMMAND "${packages}")
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE machine_arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(steps "")
    set(foreign_archs "")
    foreach(package IN LISTS package_list)
        if(NOT package MATCHES ":([a-z0-9]+)$")
            continue()
        endif()
        set(arch ${CMAKE_MATCH_1})
        list(FIND foreign_archs ${arch} seen)
        if(NOT arch STREQUAL machine_arch AND seen EQUAL -1)
            list(APPEND foreign_archs ${arch})
            string(APPEND steps "dpkg --add-architecture ${arch} && ")
        endif()
    endforeach()
    if(foreign_archs)
        string(APPEND steps "apt-get update && ")
    endif()
    list(LENGTH package_list count)
    if(count EQUAL 1)
        set(noun "the Debian package")
    else()
        set(noun "the Debian packages")
    endif()
    message(FATAL_ERROR "${purpose} needs ${noun} ${packages}; as root: ${steps}apt-get install ${packages} "
        "(or everything at once: scripts/install-deps.sh demo, release or test)")
endfunction()
