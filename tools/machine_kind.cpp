// Looks for the marks of container runtimes and hypervisors: files they
// create, what they put in process 1's environment and cgroup, the names
// they give the virtual firmware, and the CPU's hypervisor flag.
#include "machine_kind.h"

#include <strings.h>

#include <cerrno>

#include "kernel_files.h"

namespace hwid {

namespace {

// Cgroup paths of process 1 that runtimes make, by a word in them.
struct CgroupMark {
    const char* Word;
    const char* Runtime;
};
const CgroupMark CgroupMarks[] = {
    { "docker", "Docker" },
    { "kubepods", "Kubernetes" },
    { "libpod", "Podman" },
    { "lxc", "LXC" },
    { "containerd", "containerd" },
    { "crio", "CRI-O" },
};

// The firmware names that hypervisors give their guests, by the DMI file
// and how its value starts.
struct FirmwareMark {
    const char* File;
    const char* ValueStart;
    const char* Hypervisor;
};
const FirmwareMark FirmwareMarks[] = {
    { "sys_vendor", "QEMU", "QEMU" },
    { "product_name", "KVM", "KVM" },
    { "sys_vendor", "innotek GmbH", "VirtualBox" },
    { "product_name", "VirtualBox", "VirtualBox" },
    { "sys_vendor", "VMware", "VMware" },
    { "product_name", "VMware", "VMware" },
    { "product_name", "Virtual Machine", "Hyper-V" },
    { "sys_vendor", "Xen", "Xen" },
    { "product_name", "HVM domU", "Xen" },
    { "sys_vendor", "Amazon EC2", "Amazon EC2" },
    { "sys_vendor", "Google", "Google Compute Engine" },
    { "product_name", "OpenStack", "OpenStack" },
    { "sys_vendor", "Parallels", "Parallels" },
    { "board_vendor", "Parallels", "Parallels" },
    { "sys_vendor", "BHYVE", "bhyve" },
    { "sys_vendor", "Bochs", "Bochs" },
};
const char* const FirmwareFiles[] = { "sys_vendor", "product_name", "board_vendor" };

// Name once, whatever its case: "podman" in container= is Podman.
void Add(std::vector<std::string>& Names, const std::string& Name)
{
    for (const std::string& Known : Names)
        if (strcasecmp(Known.c_str(), Name.c_str()) == 0)
            return;
    Names.push_back(Name);
}

std::string Joined(const std::vector<std::string>& Names)
{
    std::string Text;
    for (const std::string& Name : Names)
        Text += (Text.empty() ? "" : ", ") + Name;
    return Text;
}

// The lines of Text, split at '\n' (or at '\0' for an environ file).
std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> Items;
    std::string::size_type Start = 0;
    while (Start < Text.size()) {
        std::string::size_type End = Text.find(Separator, Start);
        if (End == std::string::npos)
            End = Text.size();
        Items.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Items;
}

void Conclude(MachineFinding& Finding, const std::vector<std::string>& Names, const char* Looked)
{
    Finding.Found = !Names.empty();
    Finding.Verdict = Finding.Found ? Joined(Names) : std::string("none found in ") + Looked;
}

}

MachineFinding FindContainer(const std::string& Root)
{
    MachineFinding Finding;
    std::vector<std::string> Runtimes;
    if (PathExistsUnder(Root, "/.dockerenv")) {
        Finding.Facts.push_back({ "/.dockerenv", "present" });
        Add(Runtimes, "Docker");
    }
    if (PathExistsUnder(Root, "/run/.containerenv")) {
        Finding.Facts.push_back({ "/run/.containerenv", "present" });
        Add(Runtimes, "Podman");
    }
    std::string Text;
    int Error;
    if (ReadKernelFileUnder(Root, "/proc/1/environ", Text, Error)) {
        for (const std::string& Variable : Split(Text, '\0'))
            if (Variable.compare(0, 10, "container=") == 0 && Variable.size() > 10) {
                Finding.Facts.push_back({ "/proc/1/environ", Variable });
                Add(Runtimes, Variable.substr(10));
            }
    } else {
        Finding.Facts.push_back({ "/proc/1/environ", Unreadable(Error) });
    }
    if (ReadKernelFileUnder(Root, "/proc/1/cgroup", Text, Error)) {
        // hierarchy-ID:controllers:path
        for (const std::string& Line : Split(Text, '\n')) {
            const std::string::size_type PathStart = Line.find(':', Line.find(':') + 1);
            if (PathStart == std::string::npos)
                continue;
            const std::string Path = Line.substr(PathStart + 1);
            for (const CgroupMark& Mark : CgroupMarks)
                if (Path.find(Mark.Word) != std::string::npos) {
                    Finding.Facts.push_back({ "/proc/1/cgroup", Path });
                    Add(Runtimes, Mark.Runtime);
                    break;
                }
        }
    } else {
        Finding.Facts.push_back({ "/proc/1/cgroup", Unreadable(Error) });
    }
    Conclude(Finding, Runtimes, "/.dockerenv, /run/.containerenv, /proc/1/environ, /proc/1/cgroup");
    return Finding;
}

MachineFinding FindVirtualMachine(const std::string& Root)
{
    MachineFinding Finding;
    std::vector<std::string> Hypervisors;
    for (const char* File : FirmwareFiles) {
        std::string Value;
        int Error;
        const std::string Path = "/sys/class/dmi/id/" + std::string(File);
        if (!ReadKernelValueUnder(Root, Path, Value, Error)) {
            if (Error != ENOENT)
                Finding.Facts.push_back({ Path, Unreadable(Error) });
            continue;
        }
        Finding.Facts.push_back({ Path, Value });
        for (const FirmwareMark& Mark : FirmwareMarks)
            if (File == std::string(Mark.File) && Value.compare(0, std::string(Mark.ValueStart).size(), Mark.ValueStart) == 0)
                Add(Hypervisors, Mark.Hypervisor);
    }
    std::string CpuInfo;
    int Error;
    if (ReadKernelFileUnder(Root, "/proc/cpuinfo", CpuInfo, Error)) {
        for (const std::string& Line : Split(CpuInfo, '\n'))
            if (Line.compare(0, 5, "flags") == 0 && (Line + " ").find(" hypervisor ") != std::string::npos) {
                Finding.Facts.push_back({ "/proc/cpuinfo", "hypervisor flag" });
                if (Hypervisors.empty())
                    Add(Hypervisors, "a hypervisor that the firmware does not name");
                break;
            }
    } else {
        Finding.Facts.push_back({ "/proc/cpuinfo", Unreadable(Error) });
    }
    Conclude(Finding, Hypervisors, "/sys/class/dmi/id and /proc/cpuinfo");
    return Finding;
}

}
