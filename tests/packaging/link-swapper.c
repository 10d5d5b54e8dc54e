/*
 * The attacker of the hostile-base test's link case: swaps two entries of a
 * directory it can write, over and over, with renameat2(RENAME_EXCHANGE), so
 * that each name always exists but now and then stands for the other link.
 *
 * usage: link-swapper DIRECTORY NAME OTHER SECONDS
 * Prints "swapping as pid N" after its first swap, and "swapped N times"
 * when the time is up or it is sent SIGTERM.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t stopped;

static void stop(int signal_number) {
    (void)signal_number;
    stopped = 1;
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s DIRECTORY NAME OTHER SECONDS\n", argv[0]);
        return 2;
    }
    int directory = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        perror(argv[1]);
        return 1;
    }
    signal(SIGTERM, stop);
    time_t end = time(NULL) + atoi(argv[4]);
    unsigned long swaps = 0;
    do {
        if (renameat2(directory, argv[2], directory, argv[3], RENAME_EXCHANGE) != 0) {
            perror("renameat2");
            return 1;
        }
        /* Announced after the first swap, so that a test that waits for it knows one was made. */
        if (++swaps == 1) {
            printf("swapping as pid %ld\n", (long)getpid());
            fflush(stdout);
        }
    } while (!stopped && time(NULL) < end);
    printf("swapped %lu times\n", swaps);
    return 0;
}
