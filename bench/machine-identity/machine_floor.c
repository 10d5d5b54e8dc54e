/*
 * The floor program: machine_floor_survey.c run on its own, for the strace
 * check of same_requests.sh and for a look without a JVM. Prints the median
 * time per call, its spread and how many parts the identity would hold.
 *
 * usage: machine_floor CALLS WARMUP_CALLS
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "machine_floor.h"

static long long Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int CompareTimes(const void* a, const void* b)
{
    const long long x = *(const long long*)a, y = *(const long long*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    if (argc != 3 || atoi(argv[1]) < 1 || atoi(argv[2]) < 0) {
        fprintf(stderr, "usage: %s CALLS WARMUP_CALLS\n", argv[0]);
        return 2;
    }
    const int Calls = atoi(argv[1]);
    const int Warmup = atoi(argv[2]);

    int Parts = 0;
    for (int i = 0; i < Warmup; ++i)
        Parts = MachineFloorSurvey();

    long long* Times = malloc(sizeof *Times * (size_t)Calls);
    if (Times == NULL)
        return 1;
    for (int i = 0; i < Calls; ++i) {
        const long long Start = Now();
        Parts = MachineFloorSurvey();
        Times[i] = Now() - Start;
    }
    qsort(Times, (size_t)Calls, sizeof *Times, CompareTimes);
    /* The line format of the JVM benchmark: median, then the 10th and 90th
       percentiles. */
    printf("machine-identity floor ns median=%lld p10=%lld p90=%lld calls=%d parts=%d\n", Times[Calls / 2],
           Times[Calls / 10], Times[Calls * 9 / 10], Calls, Parts);
    free(Times);
    return 0;
}
