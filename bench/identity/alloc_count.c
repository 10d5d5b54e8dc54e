/*
 * Heap-allocation counter for the identity benchmark. Preloaded
 * (LD_PRELOAD) into the JVM, it stands in front of the C library's
 * allocator and counts, per thread, every malloc, calloc, realloc and
 * aligned allocation (C++'s operator new ends in malloc). The benchmark
 * loads it a second time with System.load and reads its own thread's count
 * through IdentityBench.threadAllocations(), so the JVM's own threads do not
 * blur the count.
 */
#include <errno.h>
#include <jni.h>
#include <stddef.h>

extern void* __libc_malloc(size_t Size);
extern void* __libc_calloc(size_t Count, size_t Size);
extern void* __libc_realloc(void* Block, size_t Size);
extern void* __libc_memalign(size_t Alignment, size_t Size);
extern void* __libc_valloc(size_t Size);
extern void* __libc_pvalloc(size_t Size);
extern void __libc_free(void* Block);

/* initial-exec: a preloaded library has static TLS, and the counter must not
   call the allocator to find its own storage. */
static __thread unsigned long long Allocations __attribute__((tls_model("initial-exec")));

void* malloc(size_t Size)
{
    ++Allocations;
    return __libc_malloc(Size);
}

void* calloc(size_t Count, size_t Size)
{
    ++Allocations;
    return __libc_calloc(Count, Size);
}

void* realloc(void* Block, size_t Size)
{
    ++Allocations;
    return __libc_realloc(Block, Size);
}

void* memalign(size_t Alignment, size_t Size)
{
    ++Allocations;
    return __libc_memalign(Alignment, Size);
}

void* aligned_alloc(size_t Alignment, size_t Size)
{
    return memalign(Alignment, Size);
}

int posix_memalign(void** Block, size_t Alignment, size_t Size)
{
    if (Alignment % sizeof(void*) != 0 || (Alignment & (Alignment - 1)) != 0)
        return EINVAL;
    void* Result = memalign(Alignment, Size);
    if (Result == NULL)
        return ENOMEM;
    *Block = Result;
    return 0;
}

void* valloc(size_t Size)
{
    ++Allocations;
    return __libc_valloc(Size);
}

void* pvalloc(size_t Size)
{
    ++Allocations;
    return __libc_pvalloc(Size);
}

void free(void* Block)
{
    __libc_free(Block);
}

JNIEXPORT jlong JNICALL Java_IdentityBench_threadAllocations(JNIEnv* env, jclass Class)
{
    (void)env;
    (void)Class;
    return (jlong)Allocations;
}
