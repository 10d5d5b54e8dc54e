cmake_minimum_required(VERSION 3.25)
# Holds the record format constants that the C++ and the Java sides print
# against the table of cmake/HwidRecordFormat.cmake; the limits are worked
# out here from the table's lists and lengths. Run with:
#   cmake -DFORMAT=<HwidRecordFormat.cmake> -DCXX=<[emulator;]print_record_format>
#         -DJAVA=<java> -DCLASSPATH=<classes> -P check_record_format.cmake
include(${FORMAT})

list(LENGTH HWID_RECORD_INTERFACES mac_entries)
list(LENGTH HWID_RECORD_DRIVE_NODES drive_entries)
string(LENGTH "${HWID_RECORD_MAC_HEADING}" mac_heading_length)
string(LENGTH "${HWID_RECORD_DRIVE_HEADING}" drive_heading_length)
math(EXPR record_length "${mac_heading_length} + ${mac_entries} * (${HWID_RECORD_MAC_DIGITS} + 1)
    + ${drive_heading_length} + ${drive_entries} * (${HWID_RECORD_MAX_SERIAL_LENGTH} + 1)")
math(EXPR identity_length "2 * ${record_length}")

# The lists are C++'s alone: the Java decoder needs only their lengths.
list(JOIN HWID_RECORD_INTERFACES " " interfaces)
list(JOIN HWID_RECORD_DRIVE_NODES " " drive_nodes)
set(expected_cxx "INTERFACES=[${interfaces}]\nDRIVE_NODES=[${drive_nodes}]\n")
string(CONCAT expected_java
    "MAC_HEADING=[${HWID_RECORD_MAC_HEADING}]\n"
    "DRIVE_HEADING=[${HWID_RECORD_DRIVE_HEADING}]\n"
    "ENTRY_END=[${HWID_RECORD_ENTRY_END}]\n"
    "MAC_DIGITS=[${HWID_RECORD_MAC_DIGITS}]\n"
    "MAX_SERIAL_LENGTH=[${HWID_RECORD_MAX_SERIAL_LENGTH}]\n"
    "MAX_MAC_ENTRIES=[${mac_entries}]\n"
    "MAX_DRIVE_ENTRIES=[${drive_entries}]\n"
    "MAX_RECORD_LENGTH=[${record_length}]\n"
    "MAX_IDENTITY_LENGTH=[${identity_length}]\n"
    "KEY_LENGTH=[${HWID_KEY_LENGTH}]\n"
    "KEY_PATTERN=[${HWID_KEY_PATTERN}]\n"
    "KEY_FORM=[${HWID_KEY_FORM}]\n")
string(APPEND expected_cxx "${expected_java}")

set(failures 0)
foreach(side cxx java)
    if(side STREQUAL "cxx")
        set(name "C++")
        set(command ${CXX})
    else()
        set(name "Java")
        set(command ${JAVA} -cp ${CLASSPATH} org.hwid.hid.PrintRecordFormat)
    endif()
    execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE printed ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "the ${name} side's constants could not be printed (${result}): ${error}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT printed STREQUAL expected_${side})
        message(SEND_ERROR "the ${name} side's constants differ from the table\n"
                           "table:\n${expected_${side}}${name}:\n${printed}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} side(s) disagree with the record format's table")
endif()
