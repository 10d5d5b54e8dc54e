// A throwaway root directory holding files and symbolic links in the
// kernel's layout (sysfs, /etc), for the readers that take a root: the
// machine identity's part readers and `hwid probe`'s. Removed with the
// object.
#ifndef HWID_TEST_KERNEL_TREE_H
#define HWID_TEST_KERNEL_TREE_H

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Entries = std::vector<std::pair<std::string, std::string>>;

class KernelTree {
public:
    // Files are (path, contents); links are (path, target, as written: the
    // readers take an absolute target inside the root).
    KernelTree(const Entries& Files, const Entries& Links = {})
    {
        char Template[] = "/tmp/hwid-kernel-tree.XXXXXX";
        if (mkdtemp(Template) == nullptr)
            throw std::runtime_error("cannot make a directory for the tree");
        Root = Template;
        for (const auto& [Path, Contents] : Files)
            File(Path, Contents);
        for (const auto& [Path, Target] : Links)
            Link(Path, Target);
    }
    KernelTree() : KernelTree(Entries()) {}
    KernelTree(const KernelTree&) = delete;
    KernelTree& operator=(const KernelTree&) = delete;
    ~KernelTree() { std::filesystem::remove_all(Root); }

    void File(const std::string& Path, const std::string& Contents)
    {
        std::filesystem::create_directories(std::filesystem::path(Root + Path).parent_path());
        std::ofstream(Root + Path, std::ios::binary) << Contents;
    }
    void Link(const std::string& Path, const std::string& Target)
    {
        std::filesystem::create_directories(std::filesystem::path(Root + Path).parent_path());
        std::filesystem::create_symlink(Target, Root + Path);
    }
    void Directory(const std::string& Path) { std::filesystem::create_directories(Root + Path); }
    // A FIFO where a file is expected: even root cannot read one without a
    // writer, and a reader that waits for one would hang.
    void Fifo(const std::string& Path)
    {
        std::filesystem::create_directories(std::filesystem::path(Root + Path).parent_path());
        if (mkfifo((Root + Path).c_str(), 0644) != 0)
            throw std::runtime_error("cannot make a FIFO at " + Path);
    }

    std::string Root;
};

#endif
