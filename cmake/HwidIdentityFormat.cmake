# The machine identity's text form, written down once, beside the identity
# record's table (HwidRecordFormat.cmake). The machine identity is the
# second, opt-in identity: a keyed hash of each lasting part of the machine.
# The library, the tool and the Java decoder take its constants from here:
# hwid_generate_identity_format() writes them into a C++ header and a Java
# class. The text is
#   version prefix, then for each part: part separator, kind letter,
#   kind separator, the part's hash in base32
# with the kinds in the order below and the parts of each kind in ascending
# order of their hash text. Every character is one of a-z, 2-7, "." and "-",
# so the text needs no escaping in JSON, in a URL or in an HTTP header.
# It sets variables and defines a function only, so a script (cmake -P) may
# include it.
include_guard(GLOBAL)

# The prefix is the form's name and its version, 1. A decoder refuses any
# other version, so a later form can change anything after the prefix.
set(HWID_IDENTITY_NAME "hwid")
set(HWID_IDENTITY_VERSION 1)
set(HWID_IDENTITY_PREFIX "${HWID_IDENTITY_NAME}${HWID_IDENTITY_VERSION}")
set(HWID_IDENTITY_PART_SEPARATOR ".")
set(HWID_IDENTITY_KIND_SEPARATOR "-")

# The kinds of part in text order: their letters, the names that messages
# and reports give them, and how many parts of each kind an identity holds
# at the most (a machine with more keeps those whose hashes sort first).
set(HWID_IDENTITY_KIND_LETTERS n d m)
set(HWID_IDENTITY_KIND_NAMES "network address" "disk serial" "machine id")
set(HWID_IDENTITY_KIND_MAX_PARTS 32 32 1)

# Each part's hash is the first HASH_BYTES bytes of its HMAC-SHA-256, in
# the lower-case base32 alphabet of RFC 4648 without padding: 26 characters.
set(HWID_IDENTITY_HASH_BYTES 16)
set(HWID_IDENTITY_BASE32_ALPHABET "abcdefghijklmnopqrstuvwxyz234567")

# The application key is bytes of this length, so that it cannot be
# guessed and stays a size any caller can hold.
set(HWID_IDENTITY_MIN_KEY_BYTES 16)
set(HWID_IDENTITY_MAX_KEY_BYTES 256)

# hwid_generate_identity_format(DIR): writes identity_format.h into DIR and
# org/hwid/hid/IdentityFormat.java under DIR/java, whose path it leaves in
# HWID_IDENTITY_FORMAT_JAVA.
function(hwid_generate_identity_format dir)
    foreach(list IN ITEMS KIND_LETTERS KIND_NAMES KIND_MAX_PARTS)
        set(items ${HWID_IDENTITY_${list}})
        if(NOT list STREQUAL "KIND_MAX_PARTS")
            set(quote "\"")
            if(list STREQUAL "KIND_LETTERS")
                set(quote "'")
            endif()
            list(TRANSFORM items PREPEND "${quote}")
            list(TRANSFORM items APPEND "${quote}")
        endif()
        list(JOIN items ", " HWID_IDENTITY_${list}_LIST)
    endforeach()
    set(java ${dir}/java/org/hwid/hid/IdentityFormat.java)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/identity_format.h.in ${dir}/identity_format.h @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/IdentityFormat.java.in ${java} @ONLY)
    set(HWID_IDENTITY_FORMAT_JAVA ${java} PARENT_SCOPE)
endfunction()
