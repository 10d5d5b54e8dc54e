/*
 * Stands in for an attacker's libhwid.so in the foreign-base test: loading it
 * does nothing but append a line to MARK_FILE (given at compile time), so a
 * test sees whether a JVM ever mapped it.
 */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leave_mark(void) {
    int fd = open(MARK_FILE, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        static const char line[] = "the mark library was loaded\n";
        (void)!write(fd, line, sizeof line - 1);
        close(fd);
    }
}
