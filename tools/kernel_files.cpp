// Read-only access to sysfs and procfs files for `hwid probe`.
#include "kernel_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hwid {

std::string UnderRoot(const std::string& Root, const std::string& Path)
{
    std::string::size_type End = Root.size();
    while (End > 0 && Root[End - 1] == '/')
        --End;
    return Root.substr(0, End) + Path;
}

bool ReadKernelFile(const std::string& Path, std::string& Text, int& Error)
{
    const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0) {
        Error = errno;
        return false;
    }
    std::string Contents;
    char Buffer[4096];
    ssize_t Length;
    while ((Length = read(File, Buffer, sizeof Buffer)) > 0)
        Contents.append(Buffer, Length);
    // sysfs reports EIO and the like for an attribute its driver refuses.
    Error = errno;
    close(File);
    if (Length < 0)
        return false;
    Text = Contents;
    return true;
}

bool ReadKernelValue(const std::string& Path, std::string& Value, int& Error)
{
    std::string Text;
    if (!ReadKernelFile(Path, Text, Error))
        return false;
    Text = Text.substr(0, Text.find('\n'));
    Text.erase(Text.find_last_not_of(" \t") + 1);
    Value = Text;
    return true;
}

bool PathExists(const std::string& Path)
{
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0;
}

std::string LinkTargetName(const std::string& Path)
{
    char Target[4096];
    const ssize_t Length = readlink(Path.c_str(), Target, sizeof Target - 1);
    if (Length <= 0)
        return "";
    const std::string Link(Target, Length);
    return Link.substr(Link.find_last_of('/') + 1);
}

std::string Unreadable(int Error)
{
    return std::string("unreadable (") + strerror(Error) + ")";
}

}
