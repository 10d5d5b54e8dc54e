# Script (cmake -P): builds a jar from the classes of a jar and one
# libhwid.so per platform, at org/hwid/hid/native/<platform>/libhwid.so,
# where the Java loader looks for them, and the license as META-INF/LICENSE.
#
#   cmake -DJAR_TOOL=<jar> -DCLASSES_JAR=<jar> -DOUTPUT=<jar> -DVERSION=<x.y.z>
#         -DLICENSE=<file> "-DLIBRARIES=<platform>=<file>;..." -P HwidAssembleJar.cmake
foreach(Required JAR_TOOL CLASSES_JAR OUTPUT VERSION LICENSE LIBRARIES)
    if(NOT DEFINED ${Required})
        message(FATAL_ERROR "HwidAssembleJar: ${Required} is not set")
    endif()
endforeach()

set(Stage "${OUTPUT}.d")
file(REMOVE_RECURSE "${Stage}")
file(MAKE_DIRECTORY "${Stage}/classes")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${CLASSES_JAR}"
                WORKING_DIRECTORY "${Stage}/classes" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${Stage}/classes/META-INF")
file(MAKE_DIRECTORY "${Stage}/classes/META-INF")
file(COPY_FILE "${LICENSE}" "${Stage}/classes/META-INF/LICENSE")

foreach(Entry IN LISTS LIBRARIES)
    if(NOT Entry MATCHES "^([a-z0-9_-]+)=(.+)$")
        message(FATAL_ERROR "HwidAssembleJar: '${Entry}' is not <platform>=<file>")
    endif()
    set(Platform "${CMAKE_MATCH_1}")
    file(REAL_PATH "${CMAKE_MATCH_2}" Library)
    if(NOT EXISTS "${Library}")
        message(FATAL_ERROR "HwidAssembleJar: no library ${CMAKE_MATCH_2} for ${Platform}")
    endif()
    file(MAKE_DIRECTORY "${Stage}/classes/org/hwid/hid/native/${Platform}")
    file(COPY_FILE "${Library}" "${Stage}/classes/org/hwid/hid/native/${Platform}/libhwid.so")
endforeach()

file(WRITE "${Stage}/MANIFEST.MF"
    "Implementation-Title: hwid\n"
    "Implementation-Version: ${VERSION}\n"
    "Automatic-Module-Name: org.hwid.hid\n"
    "Bundle-License: Apache-2.0\n")

# Written beside the target and renamed, so that a failed run leaves no half jar.
file(REMOVE "${OUTPUT}.part")
execute_process(COMMAND "${JAR_TOOL}" cfm "${OUTPUT}.part" "${Stage}/MANIFEST.MF" -C "${Stage}/classes" .
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
file(REMOVE_RECURSE "${Stage}")
