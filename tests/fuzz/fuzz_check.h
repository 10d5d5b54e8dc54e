// Property checks for the fuzz targets: a broken property aborts, so that
// libFuzzer keeps the input that broke it and names the property.
#ifndef HWID_FUZZ_CHECK_H
#define HWID_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define HWID_FUZZ_CHECK(Condition)                                                          \
    do {                                                                                    \
        if (!(Condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #Condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

#endif
