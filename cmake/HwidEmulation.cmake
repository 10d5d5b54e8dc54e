# Running arm64 programs on an x86_64 host with user-mode emulation, without
# binfmt_misc (nothing is registered machine-wide): qemu-aarch64 goes in
# front of each program. No -L: the arm64 packages (the JDK, libc6:arm64)
# keep their loader and libraries under /lib, where qemu finds them; the
# cross toolchain's /usr/aarch64-linux-gnu paired with those libraries hangs
# the JVM. The timeout ends a hung emulated program instead of a test slot.
set(HWID_AARCH64_EMULATOR timeout --kill-after=10 600 qemu-aarch64)

# hwid_emulated_jdk(DIR JDK): makes DIR a JDK home whose bin/java runs JDK's
# java under the emulator, and whose other entries are JDK's own, so that
# scripts taking a JAVA_HOME run the arm64 JVM unchanged. Its processes are
# started by fork and exec: the JDK's default goes through jspawnhelper, an
# arm64 program that the host cannot exec without binfmt_misc.
function(hwid_emulated_jdk dir jdk)
    string(REPLACE ";" " " emulator "${HWID_AARCH64_EMULATOR}")
    file(CONFIGURE OUTPUT ${dir}/bin/java CONTENT
"#!/bin/sh
# The arm64 JVM of ${jdk}, under user-mode emulation (cmake/HwidEmulation.cmake).
exec ${emulator} ${jdk}/bin/java -Djdk.lang.Process.launchMechanism=FORK \"$@\"
")
    file(CHMOD ${dir}/bin/java PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(GLOB entries RELATIVE ${jdk} ${jdk}/*)
    foreach(entry IN LISTS entries)
        if(NOT entry STREQUAL "bin")
            file(CREATE_LINK ${jdk}/${entry} ${dir}/${entry} SYMBOLIC)
        endif()
    endforeach()
endfunction()

# hwid_program_path(VAR TARGET): sets VAR to a path that runs TARGET's
# program, for tests that hand it to a script rather than run it themselves
# (ctest's own COMMAND gets the emulator from CMAKE_CROSSCOMPILING_EMULATOR):
# the program itself, or in a cross build NAME-emulated beside it, a script
# that runs the NAME beside it under the emulator (so that a copy of the two
# still works: tests/lib/copy-for-others.sh).
function(hwid_program_path var target)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
        return()
    endif()
    set(launcher $<TARGET_FILE:${target}>-emulated)
    set(${var} ${launcher} PARENT_SCOPE)
    # Several tiers may hand the same program to their scripts; its launcher
    # is generated once.
    get_property(generated GLOBAL PROPERTY hwid_launcher_of_${target})
    if(generated)
        return()
    endif()
    set_property(GLOBAL PROPERTY hwid_launcher_of_${target} TRUE)
    string(REPLACE ";" " " emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    file(GENERATE OUTPUT ${launcher} CONTENT
"#!/bin/sh
# $<TARGET_FILE_NAME:${target}> under user-mode emulation (cmake/HwidEmulation.cmake).
exec ${emulator} \"$(dirname \"$0\")/$<TARGET_FILE_NAME:${target}>\" \"$@\"
"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
endfunction()
