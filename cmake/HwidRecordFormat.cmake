# The identity record's format and the scramble key's form, written down
# once. The library, the tool and the Java decoder take their constants
# from this table: hwid_generate_record_format() writes it into a C++ header
# and a Java class, and the configure-time key check reads the key's form
# from it. The record is
#   MAC heading, one MAC entry per answering interface,
#   drive heading, one drive entry per answering drive node,
# each entry closed by the entry end; the longest record follows from the
# lists and lengths below, on each side by the same formula.
# It sets variables and defines a function only, so a script (cmake -P) may
# include it.
include_guard(GLOBAL)

# The interfaces whose MAC addresses the record holds, and the drive nodes
# whose serial numbers it holds, both in record order.
set(HWID_RECORD_INTERFACES eth0 eth1 wlan0 wlan1)
set(HWID_RECORD_DRIVE_NODES /dev/hda /dev/hdb /dev/hdc /dev/hdd /dev/sda /dev/sdb)

set(HWID_RECORD_MAC_HEADING "MAC: ")
set(HWID_RECORD_DRIVE_HEADING "HDD: ")
set(HWID_RECORD_ENTRY_END ";")
# A MAC entry holds two upper-case hexadecimal digits per address byte.
set(HWID_RECORD_MAC_DIGITS 12)
# A drive entry holds the serial as the kernel delivers it, up to this many
# bytes.
set(HWID_RECORD_MAX_SERIAL_LENGTH 20)

# A scramble key has this many characters and matches this pattern, which
# CMake, C++ (std::regex) and Java (java.util.regex) read alike; the form
# is the sentence that each check's message gives.
set(HWID_KEY_LENGTH 19)
set(HWID_KEY_PATTERN "^[A-Z]*[0-9][A-Z]*$")
set(HWID_KEY_FORM "${HWID_KEY_LENGTH} characters, upper-case letters A-Z and exactly one digit")

# hwid_generate_record_format(DIR): writes record_format.h into DIR and the
# Java class under DIR/java, whose path it leaves in HWID_RECORD_FORMAT_JAVA.
function(hwid_generate_record_format dir)
    # The lists as the initialisers of C++ arrays of string literals.
    foreach(list IN ITEMS INTERFACES DRIVE_NODES)
        set(items ${HWID_RECORD_${list}})
        list(TRANSFORM items PREPEND "\"")
        list(TRANSFORM items APPEND "\"")
        list(JOIN items ", " HWID_RECORD_${list}_CXX)
        list(LENGTH HWID_RECORD_${list} HWID_RECORD_${list}_COUNT)
    endforeach()
    set(java ${dir}/java/org/hwid/hid/RecordFormat.java)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/record_format.h.in ${dir}/record_format.h @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RecordFormat.java.in ${java} @ONLY)
    set(HWID_RECORD_FORMAT_JAVA ${java} PARENT_SCOPE)
endfunction()
