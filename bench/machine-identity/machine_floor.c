/*
 * The floor for one machine identity call: the same files read and the same
 * requests made as the library's survey of this machine, each in the fewest
 * system calls, and nothing else (no hashing, no text). A file is opened,
 * read until its end and closed; a directory is listed; an interface's
 * permanent address is one ETHTOOL_GPERMADDR request on a socket of its
 * own. The decisions follow the survey's, so that the floor reads a file
 * exactly where the survey does: same_requests.sh checks that with
 * strace. Prints the median time per call, its spread and how many parts
 * the identity would hold.
 *
 * usage: machine_floor CALLS WARMUP_CALLS
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { FileBytes = 4096 };

/* Bytes read from a file; Length -1 where it could not be opened or read. */
struct FileText {
    char Bytes[FileBytes + 1];
    long Length;
};

static void ReadWhole(const char* Path, struct FileText* Text)
{
    Text->Length = -1;
    const int File = open(Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (File < 0)
        return;
    long Length = 0;
    ssize_t Count;
    while (Length < FileBytes && (Count = read(File, Text->Bytes + Length, (size_t)(FileBytes - Length))) > 0)
        Length += Count;
    close(File);
    Text->Bytes[Length] = '\0';
    Text->Length = Length;
}

static int SurveyMachineId(void)
{
    struct FileText Text;
    ReadWhole("/etc/machine-id", &Text);
    /* 32 lower-case hexadecimal digits, then a line end or nothing. */
    if (!(Text.Length == 32 || (Text.Length == 33 && Text.Bytes[32] == '\n')))
        return 0;
    for (int i = 0; i < 32; ++i)
        if (!((Text.Bytes[i] >= '0' && Text.Bytes[i] <= '9') || (Text.Bytes[i] >= 'a' && Text.Bytes[i] <= 'f')))
            return 0;
    return strncmp(Text.Bytes, "00000000000000000000000000000000", 32) != 0;
}

/* The parts the identity would hold. */
static int SurveyAll(void)
{
    return SurveyMachineId();
}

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
        Parts = SurveyAll();

    long long* Times = malloc(sizeof *Times * (size_t)Calls);
    if (Times == NULL)
        return 1;
    for (int i = 0; i < Calls; ++i) {
        const long long Start = Now();
        Parts = SurveyAll();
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
