// Reading a machine's files under a root directory, normally "/", so that
// tests can stand a crafted tree in the kernel's layout in for a machine.
// Only reads, and only what is safe to read: a regular file, without
// waiting, at most a given number of bytes of it, reached through links
// that are resolved as if the root were "/". The library's part readers and
// the tool's readers of sysfs and procfs both read this way.
#ifndef HWID_ROOTED_FILES_H
#define HWID_ROOTED_FILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace hwid {

// Path (absolute, as on the machine) under Root.
std::string UnderRoot(const std::string& Root, const std::string& Path);

// Path with every symbolic link followed as if Root were "/": an absolute
// target starts again at Root and ".." stops there, so what is read through
// the result lies inside Root. Into Resolved, as on the machine (starting
// with "/"); on failure false, with errno in Error. On the machine's own
// root the kernel resolves it.
bool ResolveUnderRoot(const std::string& Root, const std::string& Path, std::string& Resolved, int& Error);

// Whether Path as on the machine exists under Root, any links on it
// followed inside Root.
bool PathExistsUnder(const std::string& Root, const std::string& Path);

// Errors of the file reader's own, beside errno's positive values.
const int NotARegularFile = -1;  // a FIFO, a device or a socket
const int LargerThanBound = -2;  // more than the reader's bound

// A plain reason for a reader's error: "not a regular file", "larger than
// the reader's bound", or errno's text.
std::string ReadErrorText(int Error);

// The whole file Path into Text; on failure false, with errno or one of the
// reader's own errors in Error. Only a regular file is read (sysfs and
// procfs files are regular), without waiting, and at most MaxBytes of it;
// a directory fails with EISDIR.
bool ReadBoundedFile(const std::string& Path, std::size_t MaxBytes, std::string& Text, int& Error);

// The same for Path as on the machine, resolved inside Root first.
bool ReadBoundedFileUnder(const std::string& Root, const std::string& Path, std::size_t MaxBytes,
                          std::string& Text, int& Error);

// Text's first line with trailing blanks removed (sysfs pads SCSI vendor
// and model strings with spaces), as the kernel's one-value files are read.
std::string FirstLineOf(const std::string& Text);

// The names in the directory Path as on the machine, resolved inside Root,
// "." and ".." left out, sorted; none where it cannot be read.
std::vector<std::string> ListDirectoryUnder(const std::string& Root, const std::string& Path);

}

#endif
