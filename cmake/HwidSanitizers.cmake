# Optional sanitizer build: HWID_SANITIZERS is a -fsanitize= list (for
# example "address,undefined") applied to every C/C++ target. Every report
# is fatal: nothing recovers, so a test that triggers one fails.
set(HWID_SANITIZERS "" CACHE STRING "Sanitizers for all native code, as for -fsanitize= (empty: none)")

if(HWID_SANITIZERS)
    add_compile_options(-fsanitize=${HWID_SANITIZERS} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${HWID_SANITIZERS})
endif()
