// Loses one block and branches on an uninitialised byte, so that the
// memcheck setup can show that it fails a run for either.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool Leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    char* Block = static_cast<char*>(std::malloc(64));
    if (Leak) {
        Block = nullptr; // The only pointer to the block is gone.
        return 0;
    }
    if (Block[7] == 'x') // Never written.
        std::puts("x");
    std::free(Block);
    return 0;
}
