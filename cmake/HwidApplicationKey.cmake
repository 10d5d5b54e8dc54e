# The machine identity's default application key: a cache setting, empty
# for none, checked at configure time against the form that
# HwidIdentityFormat.cmake gives a key, and handed to the library through a
# generated header, XOR-masked as the scramble key is, so that no object
# built from it holds the key as a plain string. Callers that give a key of
# their own never use it.
#
# The presets pass the environment variable HWID_APPLICATION_KEY, which is
# empty when unset.
include(${CMAKE_CURRENT_LIST_DIR}/HwidIdentityFormat.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HwidMaskKey.cmake)

set(HWID_APPLICATION_KEY "" CACHE STRING
    "Default application key of the machine identity: ${HWID_IDENTITY_MIN_KEY_BYTES} to ${HWID_IDENTITY_MAX_KEY_BYTES} printable ASCII characters, kept secret (empty: none)")

string(LENGTH "${HWID_APPLICATION_KEY}" HWID_APPLICATION_KEY_LENGTH)
if(NOT HWID_APPLICATION_KEY STREQUAL "")
    # The message gives the key's length, never the key.
    if(HWID_APPLICATION_KEY_LENGTH LESS HWID_IDENTITY_MIN_KEY_BYTES
       OR HWID_APPLICATION_KEY_LENGTH GREATER HWID_IDENTITY_MAX_KEY_BYTES
       OR NOT HWID_APPLICATION_KEY MATCHES "^[ -~]+$")
        message(FATAL_ERROR "HWID_APPLICATION_KEY must be ${HWID_IDENTITY_MIN_KEY_BYTES} to "
                            "${HWID_IDENTITY_MAX_KEY_BYTES} printable ASCII characters, or empty for none "
                            "(got ${HWID_APPLICATION_KEY_LENGTH} characters)")
    endif()
endif()

hwid_mask_key("${HWID_APPLICATION_KEY}" 53 29 HWID_APPLICATION_KEY_MASKED HWID_APPLICATION_KEY_MASK)

configure_file("${CMAKE_CURRENT_LIST_DIR}/hwid_application_key.h.in"
               "${HWID_GENERATED_DIR}/hwid_application_key.h" @ONLY)
