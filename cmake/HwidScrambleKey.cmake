# The scramble key: a cache setting checked at configure time and handed to
# the code through a generated header.
set(HWID_SCRAMBLE_KEY "HWIDSCRAMBLEKEY7XQZ" CACHE STRING
    "19-character scramble key: upper-case letters and exactly one digit")

include(${CMAKE_CURRENT_LIST_DIR}/HwidCheckScrambleKey.cmake)

hwid_check_scramble_key("${HWID_SCRAMBLE_KEY}")

set(HWID_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/hwid_scramble_key.h.in"
               "${HWID_GENERATED_DIR}/hwid_scramble_key.h" @ONLY)
