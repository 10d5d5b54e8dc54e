// Commits one memory or undefined-behaviour fault on request, so that the
// sanitizer build can show that a report stops the process.
//
//   planted_faults heap-overflow|signed-overflow|leak
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s heap-overflow|signed-overflow|leak\n", argv[0]);
        return 2;
    }
    // The sizes come from the command line so that the compiler cannot see
    // the fault coming and fold it away.
    const int Size = static_cast<int>(std::strlen(argv[1]));
    if (std::strcmp(argv[1], "heap-overflow") == 0) {
        char* Buffer = static_cast<char*>(std::malloc(Size));
        std::memset(Buffer, 'x', Size + 1);
        std::fwrite(Buffer, 1, Size, stdout);
        std::free(Buffer);
    } else if (std::strcmp(argv[1], "signed-overflow") == 0) {
        volatile int Big = std::numeric_limits<int>::max() - Size + 1;
        std::printf("%d\n", Big + Size);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        // Kept in a volatile pointer that is then cleared, so the block is
        // unreachable at exit.
        char* volatile Block = static_cast<char*>(std::malloc(Size));
        std::memset(Block, 'x', Size);
        Block = nullptr;
    } else {
        return 2;
    }
    // Reached only if the fault went unreported.
    std::puts("no report");
    return 0;
}
