/*
 * The timing loop that every floor program of the benchmarks shares: warm
 * up, time each call with the monotonic clock, and print the median and the
 * 10th and 90th percentiles in the line format that the JVM benchmarks use,
 * so that bench/table.sh reads floors and routes alike.
 *
 * A floor program's main is one call:
 *   return RunFloorProgram(argc, argv, "identity floor", "answered", ProbeAll);
 * and it is then used as PROGRAM CALLS WARMUP_CALLS.
 */
#ifndef HWID_BENCH_FLOOR_RUNNER_H
#define HWID_BENCH_FLOOR_RUNNER_H

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long FloorNow(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int FloorCompareTimes(const void* a, const void* b)
{
    const long long x = *(const long long*)a, y = *(const long long*)b;
    return (x > y) - (x < y);
}

/* Call returns a count that keeps its work from being optimised away; the
   last one is printed as COUNT_NAME=N. */
static int RunFloorProgram(int argc, char** argv, const char* Label, const char* CountName, int (*Call)(void))
{
    if (argc != 3 || atoi(argv[1]) < 1 || atoi(argv[2]) < 0) {
        fprintf(stderr, "usage: %s CALLS WARMUP_CALLS\n", argv[0]);
        return 2;
    }
    const int Calls = atoi(argv[1]);
    const int Warmup = atoi(argv[2]);

    int Count = 0;
    for (int i = 0; i < Warmup; ++i)
        Count = Call();

    long long* Times = malloc(sizeof *Times * (size_t)Calls);
    if (Times == NULL)
        return 1;
    for (int i = 0; i < Calls; ++i) {
        const long long Start = FloorNow();
        Count = Call();
        Times[i] = FloorNow() - Start;
    }
    qsort(Times, (size_t)Calls, sizeof *Times, FloorCompareTimes);
    printf("%s ns median=%lld p10=%lld p90=%lld calls=%d %s=%d\n", Label, Times[Calls / 2], Times[Calls / 10],
           Times[Calls * 9 / 10], Calls, CountName, Count);
    free(Times);
    return 0;
}

#endif
