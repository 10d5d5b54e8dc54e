# The scramble key: a cache setting checked at configure time and handed to
# the code through a generated header, XOR-masked so that no object built
# from it holds the key as a plain string.
#
# The presets pass the environment variable HWID_SCRAMBLE_KEY, which is empty
# when unset: empty stands for the default.
set(HWID_DEFAULT_SCRAMBLE_KEY "HWIDSCRAMBLEKEY7XQZ")
set(HWID_SCRAMBLE_KEY "${HWID_DEFAULT_SCRAMBLE_KEY}" CACHE STRING
    "19-character scramble key: upper-case letters and exactly one digit (empty: the default)")
if(HWID_SCRAMBLE_KEY STREQUAL "")
    set_property(CACHE HWID_SCRAMBLE_KEY PROPERTY VALUE "${HWID_DEFAULT_SCRAMBLE_KEY}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/HwidCheckScrambleKey.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HwidMaskKey.cmake)

hwid_check_scramble_key("${HWID_SCRAMBLE_KEY}")

hwid_mask_key("${HWID_SCRAMBLE_KEY}" 37 11 HWID_SCRAMBLE_KEY_MASKED HWID_SCRAMBLE_KEY_MASK)

set(HWID_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/hwid_scramble_key.h.in"
               "${HWID_GENERATED_DIR}/hwid_scramble_key.h" @ONLY)
