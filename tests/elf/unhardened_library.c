/* A library built without any of the hardening that libhwid has, and with
 * an export, a dependency and a glibc version that libhwid must not have:
 * check-elf.sh has to reject it on every count. */
#include <string.h>
#include <unistd.h>

int unpublished_export(char* Out, const char* In)
{
    char Buffer[64];
    strcpy(Buffer, In);
    strcpy(Out, Buffer);
    /* getentropy is GLIBC_2.25, newer than the oldest glibc we support. */
    return getentropy(Buffer, sizeof Buffer);
}
