// Reads the disks' candidate parts from sysfs under a root: which disks are
// fixed ones, and their serials.
#include "disk_parts.h"

#include <cerrno>

#include "rooted_files.h"
#include "sysfs_facts.h"

namespace hwid {

namespace {

// A SCSI VPD page: the peripheral byte, the page code, a two-byte length,
// then that many bytes.
const std::size_t PageHeaderBytes = 4;

bool PageBody(const std::string& Page, unsigned char Code, std::string& Body)
{
    if (Page.size() < PageHeaderBytes || static_cast<unsigned char>(Page[1]) != Code)
        return false;
    const std::size_t Length
        = static_cast<std::size_t>(static_cast<unsigned char>(Page[2])) << 8 | static_cast<unsigned char>(Page[3]);
    if (PageHeaderBytes + Length > Page.size())
        return false;
    Body = Page.substr(PageHeaderBytes, Length);
    return true;
}

// Text with the blanks and zero bytes that firmware pads fields with
// removed from both ends.
std::string Trimmed(const std::string& Text)
{
    const char Padding[] = { ' ', '\t', '\n', '\0' };
    const std::string Pad(Padding, sizeof Padding);
    const std::string::size_type First = Text.find_first_not_of(Pad);
    if (First == std::string::npos)
        return std::string();
    return Text.substr(First, Text.find_last_not_of(Pad) - First + 1);
}

bool IsPrintable(const std::string& Text)
{
    for (char c : Text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// Firmware that has no serial to give fills the field with one character:
// zeros, blanks (trimmed away to nothing), 'F's.
bool IsPlaceholder(const std::string& Serial)
{
    return Serial.empty() || Serial.find_first_not_of(Serial[0]) == std::string::npos;
}

std::string Hexadecimal(const std::string& Bytes)
{
    const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (unsigned char Byte : Bytes) {
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 0xf];
    }
    return Text;
}

// The designator types of the identification page, in the order they are
// preferred: a name that a registration authority gave the unit first.
enum DesignatorType : unsigned char { T10VendorId = 1, Eui64 = 2, Naa = 3, ScsiNameString = 8, Uuid = 0xa };
const DesignatorType Preference[] = { Naa, Eui64, Uuid, ScsiNameString, T10VendorId };

// The designator of one descriptor written as the canonical value, or ""
// where it cannot be written so.
std::string Written(DesignatorType Type, unsigned char CodeSet, const std::string& Designator)
{
    const unsigned char Binary = 1;
    switch (Type) {
    case Naa: return CodeSet == Binary ? "naa." + Hexadecimal(Designator) : "";
    case Eui64: return CodeSet == Binary ? "eui." + Hexadecimal(Designator) : "";
    // The UUID designator's first two bytes say its form; the UUID follows.
    case Uuid: return CodeSet == Binary && Designator.size() == 18 ? "uuid." + Hexadecimal(Designator.substr(2)) : "";
    case ScsiNameString: {
        const std::string Name = Trimmed(Designator);
        return CodeSet != Binary && IsPrintable(Name) ? Name : "";
    }
    case T10VendorId: {
        const std::string Text = Trimmed(Designator);
        return CodeSet != Binary && !Text.empty() && IsPrintable(Text) ? "t10." + Text : "";
    }
    }
    return "";
}

// What a disk's serial file gives, or why it gives none.
struct SerialRead {
    PartChoice Choice;
    std::string Value;
    std::string Reason;
};

SerialRead Unread(const std::string& File, int Error)
{
    if (Error == ENOENT)
        return SerialRead{ PartChoice::NoSerial, std::string(), "it has no " + File };
    return SerialRead{ PartChoice::Unreadable, std::string(), File + " cannot be read: " + ReadErrorText(Error) };
}

SerialRead Judged(const std::string& Serial, const std::string& Where)
{
    if (!IsPrintable(Serial))
        return SerialRead{ PartChoice::NoSerial, std::string(), "the serial in " + Where + " is not printable text" };
    if (IsPlaceholder(Serial))
        return SerialRead{ PartChoice::NoSerial, std::string(),
                           Serial.empty() ? "the serial in " + Where + " is empty"
                                          : "the serial in " + Where + " is a placeholder, \"" + Serial + "\"" };
    return SerialRead{ PartChoice::Taken, Serial, "the serial in " + Where };
}

// A serial kept as text (NVMe's device/serial, virtio's serial).
SerialRead TextSerial(const std::string& Root, const std::string& DiskDir, const std::string& File)
{
    std::string Text;
    int Error;
    if (!ReadBoundedFileUnder(Root, DiskDir + "/" + File, MaxPartFileBytes, Text, Error))
        return Unread(File, Error);
    return Judged(Trimmed(FirstLineOf(Text)), DiskDir + "/" + File);
}

// A SCSI or SATA disk's unit serial number page, or where it has none its
// identification page's canonical designator.
SerialRead ScsiSerial(const std::string& Root, const std::string& DiskDir)
{
    std::string Page;
    int Error;
    if (ReadBoundedFileUnder(Root, DiskDir + "/device/vpd_pg80", MaxPartFileBytes, Page, Error)) {
        std::string Serial;
        if (!SerialOfUnitSerialPage(Page, Serial))
            return SerialRead{ PartChoice::NoSerial, std::string(), "vpd_pg80 is not a unit serial number page" };
        return Judged(Serial, DiskDir + "/device/vpd_pg80");
    }
    if (Error != ENOENT)
        return Unread("vpd_pg80", Error);
    if (!ReadBoundedFileUnder(Root, DiskDir + "/device/vpd_pg83", MaxPartFileBytes, Page, Error)) {
        if (Error == ENOENT)
            return SerialRead{ PartChoice::NoSerial, std::string(),
                               "it has neither a unit serial number page nor an identification page" };
        return Unread("vpd_pg83", Error);
    }
    std::string Designator;
    if (!CanonicalDesignator(Page, Designator))
        return SerialRead{ PartChoice::NoSerial, std::string(),
                           "it has no unit serial number page, and its identification page names no logical unit" };
    const std::string::size_type Dot = Designator.find('.');
    if (Dot != std::string::npos && IsPlaceholder(Designator.substr(Dot + 1)))
        return SerialRead{ PartChoice::NoSerial, std::string(),
                           "the designator in vpd_pg83 is a placeholder, \"" + Designator + "\"" };
    return SerialRead{ PartChoice::Taken, Designator,
                       "no unit serial number page: the logical unit's designator in vpd_pg83" };
}

bool StartsWith(const std::string& Text, const char* Prefix)
{
    return Text.compare(0, std::char_traits<char>::length(Prefix), Prefix) == 0;
}

PartCandidate SurveyDisk(const std::string& Root, const std::string& Name)
{
    const std::string DiskDir = "/sys/block/" + Name;
    PartCandidate Candidate{ PartKind::DiskSerial, Name, std::string(), PartChoice::NotAFixedDisk, std::string() };
    std::string Device;
    if (!DiskDevice(Root, DiskDir, Device)) {
        Candidate.Reason = "no device behind it: made by software (loop, RAM, device-mapper, md, zram or the like)";
        return Candidate;
    }
    if (PathExistsUnder(Root, DiskDir + "/partition")) {
        Candidate.Reason = "a partition, whose disk counts instead";
        return Candidate;
    }
    if (IsRemovableDisk(Root, DiskDir)) {
        Candidate.Choice = PartChoice::Removable;
        Candidate.Reason = "its removable is 1: removable media";
        return Candidate;
    }
    if (IsOnUsbBus(Device)) {
        Candidate.Choice = PartChoice::Removable;
        Candidate.Reason = "on a USB bus: it answers only while it is plugged in";
        return Candidate;
    }
    SerialRead Read;
    if (StartsWith(Name, "nvme"))
        Read = TextSerial(Root, DiskDir, "device/serial");
    else if (StartsWith(Name, "sd"))
        Read = ScsiSerial(Root, DiskDir);
    else if (StartsWith(Name, "vd"))
        Read = TextSerial(Root, DiskDir, "serial");
    else
        Read = SerialRead{ PartChoice::NoSerial, std::string(),
                           "the identity reads the serials of NVMe, SCSI or SATA, and virtio disks only" };
    Candidate.Choice = Read.Choice;
    Candidate.Value = Read.Value;
    Candidate.Reason = Read.Reason;
    return Candidate;
}

}

bool SerialOfUnitSerialPage(const std::string& Page, std::string& Serial)
{
    std::string Body;
    if (!PageBody(Page, 0x80, Body))
        return false;
    Serial = Trimmed(Body);
    return true;
}

bool CanonicalDesignator(const std::string& Page, std::string& Designator)
{
    std::string Body;
    if (!PageBody(Page, 0x83, Body))
        return false;
    // Each descriptor: code set in the low four bits of its first byte;
    // association (bits 5-4) and designator type (bits 3-0) in its second;
    // the designator's length in its fourth, the designator after.
    const unsigned char LogicalUnit = 0;
    for (DesignatorType Wanted : Preference) {
        std::size_t At = 0;
        while (At + 4 <= Body.size()) {
            const unsigned char CodeSet = static_cast<unsigned char>(Body[At]) & 0xf;
            const unsigned char Association = (static_cast<unsigned char>(Body[At + 1]) >> 4) & 0x3;
            const unsigned char Type = static_cast<unsigned char>(Body[At + 1]) & 0xf;
            const std::size_t Length = static_cast<unsigned char>(Body[At + 3]);
            if (At + 4 + Length > Body.size())
                break;
            if (Association == LogicalUnit && Type == Wanted) {
                const std::string Value = Written(Wanted, CodeSet, Body.substr(At + 4, Length));
                if (!Value.empty()) {
                    Designator = Value;
                    return true;
                }
            }
            At += 4 + Length;
        }
    }
    return false;
}

void SurveyDisks(const std::string& Root, std::vector<PartCandidate>& Candidates)
{
    const std::vector<PartCandidate>::size_type First = Candidates.size();
    for (const std::string& Name : ListDirectoryUnder(Root, "/sys/block")) {
        PartCandidate Candidate = SurveyDisk(Root, Name);
        if (Candidate.Choice == PartChoice::Taken)
            for (std::vector<PartCandidate>::size_type Index = First; Index < Candidates.size(); ++Index)
                if (Candidates[Index].Choice == PartChoice::Taken && Candidates[Index].Value == Candidate.Value) {
                    Candidate.Choice = PartChoice::Repeat;
                    Candidate.Reason = "the same serial as " + Candidates[Index].Source
                        + ", which counts once (the namespaces of one NVMe controller, the paths to one disk)";
                    break;
                }
        Candidates.push_back(Candidate);
    }
}

}
