# The scramble key: a cache setting checked at configure time and handed to
# the code through a generated header.
#
# The presets pass the environment variable HWID_SCRAMBLE_KEY, which is empty
# when unset: empty stands for the default.
set(HWID_DEFAULT_SCRAMBLE_KEY "HWIDSCRAMBLEKEY7XQZ")
set(HWID_SCRAMBLE_KEY "${HWID_DEFAULT_SCRAMBLE_KEY}" CACHE STRING
    "19-character scramble key: upper-case letters and exactly one digit (empty: the default)")
if(HWID_SCRAMBLE_KEY STREQUAL "")
    set_property(CACHE HWID_SCRAMBLE_KEY PROPERTY VALUE "${HWID_DEFAULT_SCRAMBLE_KEY}")
endif()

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

hwid_check_scramble_key("${HWID_SCRAMBLE_KEY}")

set(HWID_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/hwid_scramble_key.h.in"
               "${HWID_GENERATED_DIR}/hwid_scramble_key.h" @ONLY)
