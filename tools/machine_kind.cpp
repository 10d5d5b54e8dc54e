// Looks for the signs of a container (namespaces, runtimes' marks) and of a
// virtual machine (firmware names, CPUID, QEMU's firmware configuration,
// hypervisors' PCI vendors), and weighs them.
#include "machine_kind.h"

#include <strings.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "hypervisor_marks.h"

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

// The namespaces whose initial instance has a fixed inode number
// (include/linux/proc_ns.h); the others are compared with PID 1's.
struct InitialNamespace {
    const char* Type;
    unsigned long Inode;
};
const InitialNamespace InitialNamespaces[] = {
    { "pid", 0xEFFFFFFCul },
    { "user", 0xEFFFFFFDul },
    { "uts", 0xEFFFFFFEul },
    { "ipc", 0xEFFFFFFFul },
    { "cgroup", 0xEFFFFFFBul },
};
const char* const ComparedNamespaces[] = { "net", "mnt" };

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

// "pid:[4026531836]" from /proc/PROCESS/ns/TYPE, or "" with errno in Error.
std::string NamespaceOf(const std::string& Root, const std::string& Process, const char* Type, int& Error)
{
    std::string Directory;
    if (!ResolveUnderRoot(Root, "/proc/" + Process + "/ns", Directory, Error))
        return "";
    char Target[256];
    const ssize_t Length = readlink(UnderRoot(Root, Directory + "/" + Type).c_str(), Target, sizeof Target);
    if (Length <= 0 || static_cast<size_t>(Length) == sizeof Target) {
        Error = Length < 0 ? errno : ENAMETOOLONG;
        return "";
    }
    return std::string(Target, Length);
}

unsigned long InodeOf(const std::string& Namespace)
{
    const std::string::size_type Open = Namespace.find('[');
    return Open == std::string::npos ? 0 : strtoul(Namespace.c_str() + Open + 1, nullptr, 10);
}

// The namespaces this process has of its own, into Own, and a fact that
// names them all; false when some could not be compared.
bool OwnNamespaces(const std::string& Root, std::vector<std::string>& Own, std::vector<Fact>& Facts)
{
    std::vector<std::string> Machine, Unknown;
    int Error = 0;
    for (const InitialNamespace& Initial : InitialNamespaces) {
        const std::string Mine = NamespaceOf(Root, "self", Initial.Type, Error);
        if (Mine.empty())
            Unknown.push_back(std::string(Initial.Type) + " " + Unreadable(Error));
        else if (InodeOf(Mine) == Initial.Inode)
            Machine.push_back(Initial.Type);
        else
            Own.push_back(Mine);
    }
    // In a PID namespace of its own, PID 1 is that namespace's and says
    // nothing of the machine's.
    const bool Pid1IsTheMachines = std::find(Machine.begin(), Machine.end(), "pid") != Machine.end();
    for (const char* Type : ComparedNamespaces) {
        const std::string Mine = NamespaceOf(Root, "self", Type, Error);
        const std::string Pid1s = Mine.empty() || !Pid1IsTheMachines ? "" : NamespaceOf(Root, "1", Type, Error);
        if (!Pid1IsTheMachines)
            Unknown.push_back(std::string(Type) + " not compared: PID 1 is this PID namespace's");
        else if (Mine.empty())
            Unknown.push_back(std::string(Type) + " " + Unreadable(Error));
        else if (Pid1s.empty())
            Unknown.push_back(std::string(Type) + " not compared: PID 1's " + Unreadable(Error));
        else if (Mine == Pid1s)
            Machine.push_back(Type);
        else
            Own.push_back(Mine + " (PID 1's " + Pid1s + ")");
    }
    std::string Said;
    if (!Own.empty())
        Said = "its own " + Joined(Own);
    if (!Machine.empty())
        Said += (Said.empty() ? "" : "; ") + std::string("the machine's ") + Joined(Machine);
    if (!Unknown.empty())
        Said += (Said.empty() ? "" : "; ") + Joined(Unknown);
    Facts.push_back({ "namespaces", Said });
    return Unknown.empty();
}

}

CpuidReading ReadCpuid()
{
    CpuidReading Reading;
#if defined(__i386__) || defined(__x86_64__)
    unsigned Eax, Ebx, Ecx, Edx;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0)
        return Reading;
    Reading.Available = true;
    Reading.HypervisorBit = (Ecx >> 31) & 1;
    // Leaf 0x40000000 means something only where the bit is set.
    if (Reading.HypervisorBit) {
        __cpuid(0x40000000, Eax, Ebx, Ecx, Edx);
        char Signature[12];
        memcpy(Signature, &Ebx, 4);
        memcpy(Signature + 4, &Ecx, 4);
        memcpy(Signature + 8, &Edx, 4);
        Reading.Signature.assign(Signature, sizeof Signature);
    }
#endif
    return Reading;
}

MachineFinding FindContainer(const std::string& Root)
{
    MachineFinding Finding;
    std::vector<std::string> Own;
    const bool AllCompared = OwnNamespaces(Root, Own, Finding.Facts);

    // What runtimes leave in PID 1, which lives as long as the container.
    std::vector<std::string> Runtimes;
    std::string Text;
    int Error;
    if (ReadKernelFileUnder(Root, "/proc/1/environ", Text, Error)) {
        bool Marked = false;
        for (const std::string& Variable : Split(Text, '\0'))
            if (Variable.compare(0, 10, "container=") == 0 && Variable.size() > 10) {
                Finding.Facts.push_back({ "/proc/1/environ", Variable });
                Add(Runtimes, Variable.substr(10));
                Marked = true;
            }
        if (!Marked)
            Finding.Facts.push_back({ "/proc/1/environ", "no container=" });
    } else {
        Finding.Facts.push_back({ "/proc/1/environ", Unreadable(Error) });
    }
    if (ReadKernelFileUnder(Root, "/proc/1/cgroup", Text, Error)) {
        // hierarchy-ID:controllers:path
        bool Marked = false;
        for (const std::string& Line : Split(Text, '\n')) {
            const std::string::size_type PathStart = Line.find(':', Line.find(':') + 1);
            if (PathStart == std::string::npos)
                continue;
            const std::string Path = Line.substr(PathStart + 1);
            for (const CgroupMark& Mark : CgroupMarks)
                if (Path.find(Mark.Word) != std::string::npos) {
                    Finding.Facts.push_back({ "/proc/1/cgroup", Path });
                    Add(Runtimes, Mark.Runtime);
                    Marked = true;
                    break;
                }
        }
        if (!Marked)
            Finding.Facts.push_back({ "/proc/1/cgroup", "no runtime's name" });
    } else {
        Finding.Facts.push_back({ "/proc/1/cgroup", Unreadable(Error) });
    }

    // Files that runtimes create, which an image made from a container keeps.
    std::vector<std::string> FileRuntimes;
    const struct {
        const char* Path;
        const char* Runtime;
    } FileMarks[] = { { "/.dockerenv", "Docker" }, { "/run/.containerenv", "Podman" } };
    const bool Confirmed = !Own.empty() || (!AllCompared && !Runtimes.empty());
    for (const auto& Mark : FileMarks)
        if (PathExistsUnder(Root, Mark.Path)) {
            Add(FileRuntimes, Mark.Runtime);
            Finding.Facts.push_back({ Mark.Path, Confirmed ? "present"
                                        : AllCompared ? "present, but every namespace is the machine's: left over"
                                                      : "present, but nothing else says so" });
        }

    if (!Own.empty()) {
        // The runtimes' own spelling first: "Podman" for container=podman.
        std::vector<std::string> Named = FileRuntimes;
        for (const std::string& Name : Runtimes)
            Add(Named, Name);
        Finding.Found = true;
        Finding.Verdict = Named.empty() ? "namespaces of its own, no runtime named" : Joined(Named);
    } else if (!AllCompared && !Runtimes.empty()) {
        Finding.Found = true;
        Finding.Verdict = Joined(Runtimes);
    } else {
        Finding.Verdict = AllCompared ? "none: every namespace is the machine's"
                                      : "none found in the namespaces, /proc/1/environ and /proc/1/cgroup";
    }
    return Finding;
}

MachineFinding FindVirtualMachine(const std::string& Root, const CpuidReading& Cpu)
{
    MachineFinding Finding;
    std::vector<std::string> Hypervisors;
    // Virtio devices tell a hypervisor, but not which: named only when no
    // other sign names one.
    bool VirtioSeen = false;
    const auto Found = [&](const std::string& Name) {
        if (Name == "virtio")
            VirtioSeen = true;
        else if (!Name.empty())
            Add(Hypervisors, Name);
    };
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
        Found(HypervisorOfFirmware(File, Value));
    }
    if (PathExistsUnder(Root, "/sys/firmware/qemu_fw_cfg")) {
        Finding.Facts.push_back({ "/sys/firmware/qemu_fw_cfg", "present" });
        Found("QEMU");
    }
    if (Cpu.Available) {
        if (!Cpu.HypervisorBit) {
            Finding.Facts.push_back({ "CPUID", "no hypervisor bit" });
        } else {
            const std::string Name = HypervisorOfCpuidSignature(Cpu.Signature);
            const std::string Shown = Cpu.Signature.substr(0, Cpu.Signature.find_last_not_of('\0') + 1);
            Finding.Facts.push_back({ "CPUID", "hypervisor bit, leaf 0x40000000 " + Shown });
            Found(Name.empty() ? "a hypervisor that the processor does not name" : Name);
        }
    }
    std::string CpuInfo;
    int Error;
    if (ReadKernelFileUnder(Root, "/proc/cpuinfo", CpuInfo, Error)) {
        for (const std::string& Line : Split(CpuInfo, '\n'))
            if (Line.compare(0, 5, "flags") == 0 && (Line + " ").find(" hypervisor ") != std::string::npos) {
                Finding.Facts.push_back({ "/proc/cpuinfo", "hypervisor flag" });
                if (Hypervisors.empty())
                    Found("a hypervisor that the firmware does not name");
                break;
            }
    } else {
        Finding.Facts.push_back({ "/proc/cpuinfo", Unreadable(Error) });
    }
    const std::vector<std::string> Devices = ListDirectoryUnder(Root, "/sys/bus/pci/devices");
    std::string Made;
    std::vector<std::string>::size_type MadeCount = 0;
    for (const std::string& Device : Devices) {
        std::string Vendor, SubsystemVendor;
        const std::string Dir = "/sys/bus/pci/devices/" + Device;
        ReadKernelValueUnder(Root, Dir + "/vendor", Vendor, Error);
        ReadKernelValueUnder(Root, Dir + "/subsystem_vendor", SubsystemVendor, Error);
        const std::string Name = HypervisorOfPciVendor(Vendor, SubsystemVendor);
        if (Name.empty())
            continue;
        // The first few stand for the rest.
        if (++MadeCount <= 3)
            Made += (Made.empty() ? "" : ", ") + Device + " (" + Name + ")";
        Found(Name);
    }
    if (MadeCount != 0)
        Finding.Facts.push_back({ "PCI devices", std::to_string(MadeCount) + " of " + std::to_string(Devices.size())
                                      + " made by a hypervisor: " + Made
                                      + (MadeCount > 3 ? " and " + std::to_string(MadeCount - 3) + " more" : "") });
    if (Hypervisors.empty() && VirtioSeen)
        Add(Hypervisors, "a hypervisor with virtio devices");
    Finding.Found = !Hypervisors.empty();
    Finding.Hypervisor = Finding.Found ? Hypervisors.front() : "";
    Finding.Verdict = Finding.Found ? Joined(Hypervisors)
                                    : "none found in /sys/class/dmi/id, /sys/firmware, CPUID, /proc/cpuinfo "
                                      "and the PCI devices";
    return Finding;
}

}
