// Reading the kernel's own files (sysfs, procfs) under a root directory,
// normally "/", so that tests can stand a directory of files in the
// kernel's layout in for the parts of a machine they cannot control. Only
// reads, as the library's readers do (rooted_files.h, whose root, link and
// directory helpers the tool uses as they are).
#ifndef HWID_TOOLS_KERNEL_FILES_H
#define HWID_TOOLS_KERNEL_FILES_H

#include <cstddef>
#include <string>
#include <vector>

#include "rooted_files.h"

namespace hwid {

// One thing read, as "Key: Value" (e.g. "addr_assign_type", "3 (set)").
struct Fact {
    std::string Key;
    std::string Value;
};

// Most bytes read of one file: room for /proc/cpuinfo, the largest file
// read, on the largest machines Linux runs on (8,192 processors).
const std::size_t MaxKernelFileBytes = 16 << 20;

// The whole file into Text; on failure false, with errno or one of the
// reader's own errors in Error. Only a regular file is read (sysfs and
// procfs files are regular), without waiting, and at most
// MaxKernelFileBytes of it; a directory fails with EISDIR.
bool ReadKernelFile(const std::string& Path, std::string& Text, int& Error);

// Its first line with trailing blanks removed (sysfs pads SCSI vendor and
// model strings with spaces).
bool ReadKernelValue(const std::string& Path, std::string& Value, int& Error);

// The same for Path as on the machine, resolved inside Root first.
bool ReadKernelFileUnder(const std::string& Root, const std::string& Path, std::string& Text, int& Error);
bool ReadKernelValueUnder(const std::string& Root, const std::string& Path, std::string& Value, int& Error);

bool PathExists(const std::string& Path);

// The last component of a symbolic link's target, or "" if Path is none.
std::string LinkTargetName(const std::string& Path);
// The same for the link Path as on the machine, whose directory is resolved
// inside Root first.
std::string LinkTargetNameUnder(const std::string& Root, const std::string& Path);

// "unreadable (" + the reason + ")", the value shown for a file that could
// not be read.
std::string Unreadable(int Error);

}

#endif
