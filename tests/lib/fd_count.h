// Counts this process's open file descriptors, to show that a probe closes
// what it opens.
#ifndef HWID_TEST_FD_COUNT_H
#define HWID_TEST_FD_COUNT_H

#include <dirent.h>

inline int OpenDescriptorCount()
{
    DIR* Dir = opendir("/proc/self/fd");
    if (Dir == nullptr)
        return -1;
    int Count = 0;
    while (readdir(Dir) != nullptr)
        ++Count;
    closedir(Dir);
    return Count;
}

#endif
