// Read-only access to sysfs and procfs files for `hwid probe`, through the
// library's reader of files under a root (rooted_files.h) with room for
// the tool's largest file.
#include "kernel_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>


namespace hwid {

bool ReadKernelFile(const std::string& Path, std::string& Text, int& Error)
{
    return ReadBoundedFile(Path, MaxKernelFileBytes, Text, Error);
}

bool ReadKernelValue(const std::string& Path, std::string& Value, int& Error)
{
    std::string Text;
    if (!ReadKernelFile(Path, Text, Error))
        return false;
    Value = FirstLineOf(Text);
    return true;
}

bool ReadKernelFileUnder(const std::string& Root, const std::string& Path, std::string& Text, int& Error)
{
    std::string Resolved;
    return ResolveUnderRoot(Root, Path, Resolved, Error) && ReadKernelFile(UnderRoot(Root, Resolved), Text, Error);
}

bool ReadKernelValueUnder(const std::string& Root, const std::string& Path, std::string& Value, int& Error)
{
    std::string Resolved;
    return ResolveUnderRoot(Root, Path, Resolved, Error) && ReadKernelValue(UnderRoot(Root, Resolved), Value, Error);
}

bool PathExists(const std::string& Path)
{
    struct stat Status;
    return lstat(Path.c_str(), &Status) == 0;
}

std::string LinkTargetNameUnder(const std::string& Root, const std::string& Path)
{
    const std::string::size_type Slash = Path.find_last_of('/');
    std::string Directory;
    int Error;
    if (Slash == std::string::npos || !ResolveUnderRoot(Root, Path.substr(0, Slash), Directory, Error))
        return "";
    return LinkTargetName(UnderRoot(Root, (Directory == "/" ? "" : Directory) + Path.substr(Slash)));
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
    const std::string Reason = Error == LargerThanBound ? "larger than " + std::to_string(MaxKernelFileBytes >> 20) + " MiB"
                                                        : ReadErrorText(Error);
    return "unreadable (" + Reason + ")";
}

}
