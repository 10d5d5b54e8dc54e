# hwid_require(FOUND PACKAGE PURPOSE): stops configure when a dependency of
# the chosen parts is missing, naming the Debian package that brings it.
# Libraries linked into target code must come from the target's half of
# multiarch: such callers append HWID_DEBIAN_ARCH_SUFFIX (":i386" in the i686
# build, empty otherwise) to the package name.
function(hwid_require found package purpose)
    if(NOT ${found})
        message(FATAL_ERROR "${purpose} needs the Debian package ${package}; as root: "
            "apt-get install ${package} (scripts/install-deps.sh test installs all that the tests use)")
    endif()
endfunction()
