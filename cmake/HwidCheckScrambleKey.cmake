# The check of a scramble key's form at configure time, against the form
# that cmake/HwidRecordFormat.cmake defines for every side. The message
# gives the shape found, never the key.
include(${CMAKE_CURRENT_LIST_DIR}/HwidRecordFormat.cmake)

function(hwid_check_scramble_key Key)
    string(LENGTH "${Key}" Length)
    if(NOT Length EQUAL HWID_KEY_LENGTH OR NOT Key MATCHES "${HWID_KEY_PATTERN}")
        string(REGEX REPLACE "[^0-9]" "" Digits "${Key}")
        string(LENGTH "${Digits}" DigitCount)
        message(FATAL_ERROR "HWID_SCRAMBLE_KEY must be ${HWID_KEY_FORM} "
                            "(got ${Length} characters, ${DigitCount} digits)")
    endif()
endfunction()
