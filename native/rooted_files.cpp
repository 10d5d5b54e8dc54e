// Bounded, non-blocking reads of regular files under a root directory.
#include "rooted_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hwid {

namespace {

// The library must not ask for C library symbols newer than its oldest
// supported glibc (2.17), and glibc 2.33 gave stat, lstat and fstat new
// ones. The kernel's fstatat fills the same structure as the C library's
// on these architectures (struct stat64 on i686, struct stat on x86_64 and
// aarch64), so it is asked directly.
#if defined(__NR_fstatat64)
typedef struct stat64 FileStatus;
const long StatusCall = __NR_fstatat64;
#else
typedef struct stat FileStatus;
const long StatusCall = __NR_newfstatat;
#endif

// The status of Path, of the link itself where Follow is false; on failure
// errno says why.
bool PathStatus(const std::string& Path, bool Follow, FileStatus& Status)
{
    return syscall(StatusCall, AT_FDCWD, Path.c_str(), &Status, Follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool OpenedFileStatus(int File, FileStatus& Status)
{
    return syscall(StatusCall, File, "", &Status, AT_EMPTY_PATH) == 0;
}

// Under the machine's own root the kernel resolves a path as the walk of
// ResolveUnderRoot would (an absolute link starts again at "/", ".." stops
// there), in one call instead of one a component (docs/machine-identity.md
// has the count of calls saved).
bool IsMachineRoot(const std::string& Root)
{
    return Root.find_first_not_of('/') == std::string::npos;
}

}

std::string UnderRoot(const std::string& Root, const std::string& Path)
{
    std::string::size_type End = Root.size();
    while (End > 0 && Root[End - 1] == '/')
        --End;
    return Root.substr(0, End) + Path;
}

namespace {

// Path as the kernel resolves it, read back from the descriptor of the
// file it names: on the machine's own root the same as the walk below, in
// three calls instead of one or two a component (the walk of a disk's
// device link cost the machine identity 10% over its floor,
// docs/benchmarking.md). Into Error the reason it names nothing, 0 where it
// names something; false where /proc cannot say.
bool ResolveByKernel(const std::string& Path, std::string& Resolved, int& Error)
{
    const int File = open(Path.c_str(), O_PATH | O_CLOEXEC);
    if (File < 0) {
        Error = errno;
        return true;
    }
    char Link[32];
    snprintf(Link, sizeof Link, "/proc/self/fd/%d", File);
    char Target[4096];
    const ssize_t Length = readlink(Link, Target, sizeof Target);
    close(File);
    if (Length <= 0 || static_cast<std::size_t>(Length) == sizeof Target || Target[0] != '/')
        return false;
    Resolved.assign(Target, static_cast<std::size_t>(Length));
    Error = 0;
    return true;
}

}

bool ResolveUnderRoot(const std::string& Root, const std::string& Path, std::string& Resolved, int& Error)
{
    if (IsMachineRoot(Root) && ResolveByKernel(Path, Resolved, Error))
        return Error == 0;
    // The kernel's own bound on links followed in one lookup.
    const int MaxLinks = 40;
    int LinksFollowed = 0;
    std::string Done;         // resolved so far, as on the machine; "" is "/"
    std::string Left = Path;  // still to walk
    while (!Left.empty()) {
        const std::string::size_type Slash = Left.find('/');
        const std::string Component = Left.substr(0, Slash);
        Left = Slash == std::string::npos ? "" : Left.substr(Slash + 1);
        if (Component.empty() || Component == ".")
            continue;
        if (Component == "..") {
            Done.erase(Done.empty() ? 0 : Done.find_last_of('/'));
            continue;
        }
        const std::string Next = Done + "/" + Component;
        FileStatus Status;
        if (!PathStatus(UnderRoot(Root, Next), false, Status)) {
            Error = errno;
            return false;
        }
        if (!S_ISLNK(Status.st_mode)) {
            if (!Left.empty() && !S_ISDIR(Status.st_mode)) {
                Error = ENOTDIR;
                return false;
            }
            Done = Next;
            continue;
        }
        if (++LinksFollowed > MaxLinks) {
            Error = ELOOP;
            return false;
        }
        char Target[4096];
        const ssize_t Length = readlink(UnderRoot(Root, Next).c_str(), Target, sizeof Target);
        if (Length < 0 || static_cast<size_t>(Length) == sizeof Target) {
            Error = Length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string Link(Target, Length);
        if (!Link.empty() && Link[0] == '/')
            Done.clear();
        Left = Left.empty() ? Link : Link + "/" + Left;
    }
    Resolved = Done.empty() ? "/" : Done;
    return true;
}

namespace {

// Whether Status is that of a file the reader reads; if not, Error says why.
bool IsReadable(const FileStatus& Status, int& Error)
{
    if (S_ISREG(Status.st_mode))
        return true;
    Error = S_ISDIR(Status.st_mode) ? EISDIR : NotARegularFile;
    return false;
}

// The opened File into Text, if it is still a regular file and not larger
// than MaxBytes.
bool ReadOpenedFile(int File, std::size_t MaxBytes, std::string& Text, int& Error)
{
    FileStatus Status;
    if (!OpenedFileStatus(File, Status)) {
        Error = errno;
        return false;
    }
    if (!IsReadable(Status, Error))
        return false;
    // Sysfs and procfs give 4096 or 0 as the size; a file that says it is
    // larger is refused unread.
    if (static_cast<unsigned long long>(Status.st_size) > MaxBytes) {
        Error = LargerThanBound;
        return false;
    }
    std::string Contents;
    char Buffer[4096];
    ssize_t Length;
    while ((Length = read(File, Buffer, sizeof Buffer)) > 0) {
        if (Contents.size() + Length > MaxBytes) {
            Error = LargerThanBound;
            return false;
        }
        Contents.append(Buffer, Length);
    }
    if (Length < 0) {
        // sysfs reports EIO and the like for an attribute its driver refuses.
        Error = errno;
        return false;
    }
    Text.swap(Contents);
    return true;
}

}

std::string ReadErrorText(int Error)
{
    if (Error == NotARegularFile)
        return "not a regular file";
    if (Error == LargerThanBound)
        return "larger than the reader's bound";
    return strerror(Error);
}

bool ReadBoundedFile(const std::string& Path, std::size_t MaxBytes, std::string& Text, int& Error)
{
    // Opening a device can itself act (a watchdog starts on open), so what
    // is not a regular file is refused before it is opened; the check of the
    // opened file catches one put in its place meanwhile, and O_NONBLOCK
    // keeps a FIFO put there from waiting for a writer.
    FileStatus Status;
    if (!PathStatus(Path, true, Status)) {
        Error = errno;
        return false;
    }
    if (!IsReadable(Status, Error))
        return false;
    const int File = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (File < 0) {
        Error = errno;
        return false;
    }
    const bool Read = ReadOpenedFile(File, MaxBytes, Text, Error);
    close(File);
    return Read;
}

bool PathExistsUnder(const std::string& Root, const std::string& Path)
{
    if (IsMachineRoot(Root)) {
        FileStatus Status;
        return PathStatus(Path, true, Status);
    }
    std::string Resolved;
    int Error;
    return ResolveUnderRoot(Root, Path, Resolved, Error);
}

bool ReadBoundedFileUnder(const std::string& Root, const std::string& Path, std::size_t MaxBytes,
                          std::string& Text, int& Error)
{
    if (IsMachineRoot(Root))
        return ReadBoundedFile(Path, MaxBytes, Text, Error);
    std::string Resolved;
    return ResolveUnderRoot(Root, Path, Resolved, Error)
        && ReadBoundedFile(UnderRoot(Root, Resolved), MaxBytes, Text, Error);
}

std::string FirstLineOf(const std::string& Text)
{
    std::string Line = Text.substr(0, Text.find('\n'));
    Line.erase(Line.find_last_not_of(" \t") + 1);
    return Line;
}

std::vector<std::string> ListDirectoryUnder(const std::string& Root, const std::string& Path)
{
    std::vector<std::string> Names;
    std::string Resolved = Path;
    int Error;
    if (!IsMachineRoot(Root) && !ResolveUnderRoot(Root, Path, Resolved, Error))
        return Names;
    DIR* Directory = opendir(UnderRoot(Root, Resolved).c_str());
    if (Directory == nullptr)
        return Names;
    while (const struct dirent* Entry = readdir(Directory)) {
        const std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    closedir(Directory);
    std::sort(Names.begin(), Names.end());
    return Names;
}

}
