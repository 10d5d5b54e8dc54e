# Mbed TLS's crypto library (Debian's libmbedtls-dev), linked statically for
# its HMAC-SHA-256: the archive is position-independent on all three
# architectures, asks nothing newer of glibc than the library's oldest
# runtime allows, and needs no shared library beside libc. Its shared form
# is left alone, since a machine that runs the library need not have it.
include_guard(GLOBAL)

find_path(HWID_MBEDTLS_INCLUDE_DIR mbedtls/md.h)
find_library(HWID_MBEDCRYPTO_ARCHIVE NAMES libmbedcrypto.a)
if(HWID_MBEDTLS_INCLUDE_DIR AND HWID_MBEDCRYPTO_ARCHIVE)
    set(HWID_MBEDCRYPTO_FOUND TRUE)
endif()
hwid_require(HWID_MBEDCRYPTO_FOUND libmbedtls-dev${HWID_DEBIAN_ARCH_SUFFIX}
    "The machine identity's keyed hash (Mbed TLS's static libmbedcrypto.a)")

add_library(hwid_mbedcrypto STATIC IMPORTED)
set_target_properties(hwid_mbedcrypto PROPERTIES
    IMPORTED_LOCATION ${HWID_MBEDCRYPTO_ARCHIVE}
    INTERFACE_INCLUDE_DIRECTORIES ${HWID_MBEDTLS_INCLUDE_DIR})
