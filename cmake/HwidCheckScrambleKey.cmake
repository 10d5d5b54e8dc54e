# The form a scramble key must have: 19 characters, upper-case letters A-Z
# and exactly one digit. The message gives the shape found, never the key.
function(hwid_check_scramble_key Key)
    string(LENGTH "${Key}" Length)
    string(REGEX REPLACE "[^0-9]" "" Digits "${Key}")
    string(LENGTH "${Digits}" DigitCount)
    if(NOT Length EQUAL 19 OR NOT Key MATCHES "^[A-Z0-9]+$" OR NOT DigitCount EQUAL 1)
        message(FATAL_ERROR
            "HWID_SCRAMBLE_KEY must be 19 characters: upper-case letters A-Z and exactly one digit "
            "(got ${Length} characters, ${DigitCount} digits)")
    endif()
endfunction()
