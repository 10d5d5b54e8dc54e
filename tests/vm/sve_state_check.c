/* Checks that each thread's SVE registers survive what the kernel does
 * between two of its instructions: several threads fill Z0-Z31, P0-P15 and
 * FFR with a pattern of their own, spin without a system call while the
 * kernel preempts them and a profiling timer's handler overwrites every SVE
 * register, then store the registers and compare them with the pattern.
 * The loads and the stores fault on pages not yet mapped in and cross a
 * page boundary, so that the emulator's path for an SVE access that faults
 * half-way is taken as well.
 * Between rounds each thread yields or sleeps: a system call lets the
 * kernel drop the thread's SVE state, so that its next SVE instruction
 * traps and the state is set up again. Run by hand, in the arm64 guest and
 * under qemu-aarch64, to tell a fault of an emulated machine's SVE state
 * from one of a program that uses SVE (docs/testing.md, "The emulated
 * guests' rare faults").
 *
 *   sve-state-check [THREADS [ROUNDS [SPIN_MS]]]
 *
 * Exits 0 when every round found its pattern, 1 when one did not (the
 * first rounds that differ are described) or when no signal ever
 * interrupted a spin, 2 on a usage error, and 77 on a processor without
 * SVE. */
#define _GNU_SOURCE
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum {
    ZRegisters = 32,
    PRegisters = 16,
    /* P0-P15, then the FFR, each as long as a predicate. */
    Predicates = PRegisters + 1,
    /* Rounds described in full per thread; the rest are only counted. */
    DescribedRounds = 3,
};

#define EACH_Z(M)                                                                                  \
    M(0) M(1) M(2) M(3) M(4) M(5) M(6) M(7) M(8) M(9) M(10) M(11) M(12) M(13) M(14) M(15) M(16)    \
    M(17) M(18) M(19) M(20) M(21) M(22) M(23) M(24) M(25) M(26) M(27) M(28) M(29) M(30) M(31)
#define EACH_P(M) M(0) M(1) M(2) M(3) M(4) M(5) M(6) M(7) M(8) M(9) M(10) M(11) M(12) M(13) M(14) M(15)

#define LOAD_Z(n) "ldr z" #n ", [%[z_in], #" #n ", mul vl]\n"
#define STORE_Z(n) "str z" #n ", [%[z_out], #" #n ", mul vl]\n"
#define LOAD_P(n) "ldr p" #n ", [%[p_in], #" #n ", mul vl]\n"
#define STORE_P(n) "str p" #n ", [%[p_out], #" #n ", mul vl]\n"
#define OVERWRITE_Z(n) "dup z" #n ".b, #0x5a\n"
#define OVERWRITE_P(n) "ptrue p" #n ".b\n"
/* The compiler knows the Z registers by their low halves' names. */
#define CLOBBER_V(n) "v" #n,
#define CLOBBER_P(n) "p" #n,
#define SVE_CLOBBERS EACH_Z(CLOBBER_V) EACH_P(CLOBBER_P) "ffr"

struct ThreadRun {
    int Index;
    unsigned Rounds;
    uint64_t SpinTicks;
    size_t VectorBytes;
    unsigned DifferingRounds;
    unsigned long Signals;
    long InvoluntarySwitches;
    char Description[DescribedRounds][2048];
};

static _Thread_local volatile unsigned long SignalsHandled;

/* The profiling timer's handler: every SVE register overwritten, which the
 * kernel must undo when the handler returns. */
static void OverwriteSveRegisters(int Signal)
{
    (void)Signal;
    __asm__ volatile(EACH_Z(OVERWRITE_Z) EACH_P(OVERWRITE_P) "setffr\n" ::: SVE_CLOBBERS);
    SignalsHandled = SignalsHandled + 1;
}

static uint64_t ReadCounter(void)
{
    uint64_t Ticks;
    __asm__ volatile("mrs %0, cntvct_el0" : "=r"(Ticks));
    return Ticks;
}

static uint64_t CounterFrequency(void)
{
    uint64_t Frequency;
    __asm__ volatile("mrs %0, cntfrq_el0" : "=r"(Frequency));
    return Frequency;
}

/* Loads every SVE register from ZIn and PIn (the FFR from the last
 * predicate), spins until the counter reaches Deadline, and stores them all
 * to ZOut and POut: one block, so that no code of the compiler's runs while
 * the pattern is in the registers. */
static void HoldPattern(const uint8_t* ZIn, const uint8_t* PIn, uint8_t* ZOut, uint8_t* POut,
                        uint64_t Deadline)
{
    uint64_t Now;
    __asm__ volatile(
        "ldr p0, [%[p_in], #16, mul vl]\n"
        "wrffr p0.b\n"
        EACH_P(LOAD_P)
        EACH_Z(LOAD_Z)
        "1: mrs %[now], cntvct_el0\n"
        "cmp %[now], %[deadline]\n"
        "b.lo 1b\n"
        EACH_Z(STORE_Z)
        EACH_P(STORE_P)
        "rdffr p0.b\n"
        "str p0, [%[p_out], #16, mul vl]\n"
        : [now] "=&r"(Now)
        : [z_in] "r"(ZIn), [p_in] "r"(PIn), [z_out] "r"(ZOut), [p_out] "r"(POut),
          [deadline] "r"(Deadline)
        : "memory", "cc", SVE_CLOBBERS);
}

/* splitmix64: a different pattern for every thread and round. */
static uint64_t NextRandom(uint64_t* State)
{
    uint64_t Value = (*State += 0x9e3779b97f4a7c15u);
    Value = (Value ^ (Value >> 30)) * 0xbf58476d1ce4e5b9u;
    Value = (Value ^ (Value >> 27)) * 0x94d049bb133111ebu;
    return Value ^ (Value >> 31);
}

/* The Z registers and P0-P15 take any bits; the FFR is written with a
 * first-faulting prefix (its first elements true, the rest false), the only
 * kind of value whose writing the architecture defines. */
static void MakePattern(uint64_t Seed, uint8_t* Z, size_t ZBytes, uint8_t* P, size_t PredicateBytes)
{
    for (size_t Byte = 0; Byte < ZBytes; ++Byte)
        Z[Byte] = (uint8_t)NextRandom(&Seed);
    for (size_t Byte = 0; Byte < PRegisters * PredicateBytes; ++Byte)
        P[Byte] = (uint8_t)NextRandom(&Seed);
    uint8_t* Ffr = P + PRegisters * PredicateBytes;
    size_t TrueElements = 1 + NextRandom(&Seed) % (PredicateBytes * 8);
    memset(Ffr, 0, PredicateBytes);
    for (size_t Element = 0; Element < TrueElements; ++Element)
        Ffr[Element / 8] |= (uint8_t)(1u << (Element % 8));
}

/* Names each register whose bytes differ, with how many of them, and the
 * first differing byte. */
static void Describe(char* Text, size_t Size, int Thread, unsigned Round, const uint8_t* Expected,
                     const uint8_t* Found, size_t VectorBytes)
{
    size_t PredicateBytes = VectorBytes / 8;
    int Length = snprintf(Text, Size, "thread %d, round %u:", Thread, Round);
    char First[96] = "";
    for (int Register = 0; Register < ZRegisters + Predicates; ++Register) {
        size_t Width = Register < ZRegisters ? VectorBytes : PredicateBytes;
        size_t Offset = Register < ZRegisters
                            ? (size_t)Register * VectorBytes
                            : ZRegisters * VectorBytes + (size_t)(Register - ZRegisters) * PredicateBytes;
        size_t Differing = 0, FirstByte = 0;
        for (size_t Byte = Width; Byte-- > 0;) {
            if (Expected[Offset + Byte] != Found[Offset + Byte]) {
                ++Differing;
                FirstByte = Byte;
            }
        }
        if (Differing == 0 || Length < 0 || (size_t)Length >= Size)
            continue;
        char Name[8];
        if (Register < ZRegisters)
            snprintf(Name, sizeof Name, "z%d", Register);
        else if (Register < ZRegisters + PRegisters)
            snprintf(Name, sizeof Name, "p%d", Register - ZRegisters);
        else
            snprintf(Name, sizeof Name, "ffr");
        Length += snprintf(Text + Length, Size - (size_t)Length, " %s (%zu of %zu bytes)", Name, Differing, Width);
        if (First[0] == '\0')
            snprintf(First, sizeof First, "; first %s byte %zu is 0x%02x, not 0x%02x", Name, FirstByte,
                     Found[Offset + FirstByte], Expected[Offset + FirstByte]);
    }
    if (Length >= 0 && (size_t)Length < Size)
        snprintf(Text + Length, Size - (size_t)Length, "%s", First);
}

/* A mapping of Size bytes, or NULL. */
static uint8_t* Map(size_t Size, int Protection, int Flags, int Fd)
{
    void* Address = mmap(NULL, Size, Protection, Flags, Fd, 0);
    return Address == MAP_FAILED ? NULL : Address;
}

/* Each round loads the pattern through a mapping made for that round,
 * whose first touch by the SVE loads faults (the kernel maps the page in),
 * and stores the registers to fresh anonymous memory, whose first touch by
 * the SVE stores faults too; both ranges cross a page boundary at a place
 * that moves from round to round, so that a load or store of one register
 * spans both pages. */
static void* RunRounds(void* Argument)
{
    struct ThreadRun* Run = Argument;
    size_t PredicateBytes = Run->VectorBytes / 8;
    size_t ZBytes = ZRegisters * Run->VectorBytes, AllBytes = ZBytes + Predicates * PredicateBytes;
    size_t Page = (size_t)sysconf(_SC_PAGESIZE);
    size_t Crossing = (AllBytes < Page ? AllBytes : Page) - 1;
    size_t Span = (Page + AllBytes + Page - 1) / Page * Page;
    uint8_t* Expected = malloc(AllBytes);
    int Input = memfd_create("sve-state-input", 0);
    uint8_t* Writer = Input >= 0 && ftruncate(Input, (off_t)Span) == 0
                          ? Map(Span, PROT_READ | PROT_WRITE, MAP_SHARED, Input)
                          : NULL;
    if (!Expected || !Writer) {
        snprintf(Run->Description[0], sizeof Run->Description[0], "thread %d: cannot set up its memory",
                 Run->Index);
        Run->DifferingRounds = Run->Rounds;
        return NULL;
    }
    const struct timespec Nap = {0, 1000000};
    for (unsigned Round = 0; Round < Run->Rounds; ++Round) {
        size_t Offset = Page - 1 - (Round * 97u + (unsigned)Run->Index * 31u) % Crossing;
        MakePattern(((uint64_t)(Run->Index + 1) << 32) | Round, Expected, ZBytes, Expected + ZBytes,
                    PredicateBytes);
        memcpy(Writer + Offset, Expected, AllBytes);
        uint8_t* Reader = Map(Span, PROT_READ, MAP_SHARED, Input);
        uint8_t* Output = Map(Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
        if (!Reader || !Output) {
            snprintf(Run->Description[0], sizeof Run->Description[0], "thread %d: cannot map round %u",
                     Run->Index, Round);
            Run->DifferingRounds = Run->Rounds;
            return NULL;
        }
        uint8_t* Found = Output + Offset;
        HoldPattern(Reader + Offset, Reader + Offset + ZBytes, Found, Found + ZBytes,
                    ReadCounter() + Run->SpinTicks);
        if (memcmp(Expected, Found, AllBytes) != 0) {
            if (Run->DifferingRounds < DescribedRounds)
                Describe(Run->Description[Run->DifferingRounds], sizeof Run->Description[0], Run->Index,
                         Round, Expected, Found, Run->VectorBytes);
            ++Run->DifferingRounds;
        }
        munmap(Reader, Span);
        munmap(Output, Span);
        if (Round % 8 == 7)
            nanosleep(&Nap, NULL);
        else
            sched_yield();
    }
    munmap(Writer, Span);
    close(Input);
    free(Expected);
    struct rusage Usage;
    if (getrusage(RUSAGE_THREAD, &Usage) == 0)
        Run->InvoluntarySwitches = Usage.ru_nivcsw;
    Run->Signals = SignalsHandled;
    return NULL;
}

static int ParseCount(const char* Text, unsigned long Limit, unsigned long* Value)
{
    char* End;
    *Value = strtoul(Text, &End, 10);
    return *Text != '\0' && *End == '\0' && *Value > 0 && *Value <= Limit;
}

int main(int argc, char** argv)
{
    unsigned long Limits[3] = {256, 1000000, 10000}, Values[3] = {8, 200, 5};
    if (argc > 4) {
        fprintf(stderr, "usage: %s [THREADS [ROUNDS [SPIN_MS]]]\n", argv[0]);
        return 2;
    }
    for (int Argument = 1; Argument < argc; ++Argument) {
        if (!ParseCount(argv[Argument], Limits[Argument - 1], &Values[Argument - 1])) {
            fprintf(stderr, "%s: '%s' is not a count from 1 to %lu\n", argv[0], argv[Argument],
                    Limits[Argument - 1]);
            return 2;
        }
    }
    if (!(getauxval(AT_HWCAP) & HWCAP_SVE)) {
        printf("sve-state: this processor has no SVE (HWCAP_SVE is not set)\n");
        return 77;
    }
    int VectorLength = prctl(PR_SVE_GET_VL);
    if (VectorLength < 0) {
        perror("prctl(PR_SVE_GET_VL)");
        return 1;
    }
    size_t VectorBytes = (size_t)(VectorLength & PR_SVE_VL_LEN_MASK);

    struct sigaction Action;
    memset(&Action, 0, sizeof Action);
    Action.sa_handler = OverwriteSveRegisters;
    Action.sa_flags = SA_RESTART;
    sigemptyset(&Action.sa_mask);
    const struct itimerval Every = {{0, 1000}, {0, 1000}};
    if (sigaction(SIGPROF, &Action, NULL) != 0 || setitimer(ITIMER_PROF, &Every, NULL) != 0) {
        perror("the profiling timer");
        return 1;
    }

    unsigned Threads = (unsigned)Values[0];
    struct ThreadRun* Runs = calloc(Threads, sizeof *Runs);
    pthread_t* Handles = calloc(Threads, sizeof *Handles);
    if (!Runs || !Handles) {
        fprintf(stderr, "%s: out of memory\n", argv[0]);
        return 1;
    }
    for (unsigned Thread = 0; Thread < Threads; ++Thread) {
        Runs[Thread].Index = (int)Thread;
        Runs[Thread].Rounds = (unsigned)Values[1];
        Runs[Thread].SpinTicks = CounterFrequency() * Values[2] / 1000;
        Runs[Thread].VectorBytes = VectorBytes;
        if (pthread_create(&Handles[Thread], NULL, RunRounds, &Runs[Thread]) != 0) {
            fprintf(stderr, "%s: cannot start thread %u\n", argv[0], Thread);
            return 1;
        }
    }
    unsigned long DifferingRounds = 0, Signals = 0;
    long Switches = 0;
    for (unsigned Thread = 0; Thread < Threads; ++Thread) {
        pthread_join(Handles[Thread], NULL);
        DifferingRounds += Runs[Thread].DifferingRounds;
        Signals += Runs[Thread].Signals;
        Switches += Runs[Thread].InvoluntarySwitches;
        for (unsigned Round = 0; Round < Runs[Thread].DifferingRounds && Round < DescribedRounds; ++Round)
            printf("sve-state: differs: %s\n", Runs[Thread].Description[Round]);
    }
    printf("sve-state: vector length %zu bytes; %u threads, %lu rounds of %lu ms each: %lu of %lu rounds "
           "lost their pattern; %lu signals handled in the threads, %ld involuntary switches\n",
           VectorBytes, Threads, Values[1], Values[2], DifferingRounds, Threads * Values[1], Signals, Switches);
    if (Signals == 0) {
        printf("sve-state: no signal reached a thread, so the handler's overwriting was not tried\n");
        return 1;
    }
    return DifferingRounds == 0 ? 0 : 1;
}
