/*
 * The floor for one machine identity call: the same files read and the same
 * requests made as the library's survey of this machine, each in the fewest
 * system calls, and nothing else (no hashing, no text). A file is opened,
 * read until its end and closed; a directory is listed; an interface's
 * permanent address is one ETHTOOL_GPERMADDR request on a socket of its
 * own. The decisions follow the survey's, so that the floor reads a file
 * exactly where the survey does: same_requests.sh checks that with strace.
 */
#include "machine_floor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

enum { MaxNames = 256, NameBytes = 256, AddressBytes = 6, FileBytes = 4096 };

/* Bytes read from a file; Length -1 where it could not be opened or read. */
struct FileText {
    char Bytes[FileBytes + 1];
    long Length;
};

static void ReadWhole(const char* Path, struct FileText* Text)
{
    Text->Length = -1;
    const int File = open(Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (File < 0)
        return;
    long Length = 0;
    ssize_t Count;
    while (Length < FileBytes && (Count = read(File, Text->Bytes + Length, (size_t)(FileBytes - Length))) > 0)
        Length += Count;
    close(File);
    Text->Bytes[Length] = '\0';
    Text->Length = Length;
}

static int CompareNames(const void* a, const void* b)
{
    return strcmp((const char*)a, (const char*)b);
}

/* The names in Path, "." and ".." left out, sorted as the survey sorts them. */
static int ListNames(const char* Path, char Names[][NameBytes])
{
    DIR* Directory = opendir(Path);
    if (Directory == NULL)
        return 0;
    int Count = 0;
    const struct dirent* Entry;
    while ((Entry = readdir(Directory)) != NULL && Count < MaxNames) {
        if (strcmp(Entry->d_name, ".") == 0 || strcmp(Entry->d_name, "..") == 0)
            continue;
        snprintf(Names[Count++], NameBytes, "%.*s", NameBytes - 1, Entry->d_name);
    }
    closedir(Directory);
    qsort(Names, (size_t)Count, NameBytes, CompareNames);
    return Count;
}

static int Permanent(const char* Name, unsigned char* Address)
{
    unsigned char Buffer[sizeof(struct ethtool_perm_addr) + 32] __attribute__((aligned(8))) = { 0 };
    struct ethtool_perm_addr* Request = (struct ethtool_perm_addr*)Buffer;
    Request->cmd = ETHTOOL_GPERMADDR;
    Request->size = 32;
    struct ifreq Interface;
    memset(&Interface, 0, sizeof Interface);
    /* A name the request cannot hold is not asked about. */
    if (Name[0] == '\0' || strlen(Name) >= sizeof Interface.ifr_name)
        return 0;
    memcpy(Interface.ifr_name, Name, strlen(Name));
    Interface.ifr_data = (char*)Buffer;
    const int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return 0;
    const int Answered = ioctl(Socket, SIOCETHTOOL, &Interface) == 0;
    close(Socket);
    if (!Answered || Request->size != AddressBytes)
        return 0;
    memcpy(Address, Request->data, AddressBytes);
    for (int i = 0; i < AddressBytes; ++i)
        if (Address[i] != 0)
            return 1;
    return 0;
}

static int ParseAddress(const char* Text, unsigned char* Address)
{
    unsigned Bytes[AddressBytes];
    char End;
    if (sscanf(Text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &Bytes[0], &Bytes[1], &Bytes[2], &Bytes[3], &Bytes[4], &Bytes[5],
               &End) != 7
        || End != '\n')
        return 0;
    int Zero = 1;
    for (int i = 0; i < AddressBytes; ++i) {
        Address[i] = (unsigned char)Bytes[i];
        Zero = Zero && Bytes[i] == 0;
    }
    return !Zero;
}

/* Distinct values of one kind, as the identity counts them. */
struct Values {
    char Items[MaxNames][FileBytes / 16];
    size_t Lengths[MaxNames];
    int Count;
};

static void AddValue(struct Values* Values, const char* Bytes, size_t Length)
{
    for (int i = 0; i < Values->Count; ++i)
        if (Values->Lengths[i] == Length && memcmp(Values->Items[i], Bytes, Length) == 0)
            return;
    if (Values->Count < MaxNames && Length <= sizeof Values->Items[0]) {
        memcpy(Values->Items[Values->Count], Bytes, Length);
        Values->Lengths[Values->Count++] = Length;
    }
}

static char Names[MaxNames][NameBytes];
static struct Values Addresses;

static int SurveyInterfaces(void)
{
    Addresses.Count = 0;
    const int Count = ListNames("/sys/class/net", Names);
    char Path[NameBytes + 64];
    struct FileText Text;
    struct stat Status;
    for (int i = 0; i < Count; ++i) {
        /* An interface without a device behind it is made by software. */
        snprintf(Path, sizeof Path, "/sys/class/net/%.*s/device", NameBytes - 1, Names[i]);
        if (stat(Path, &Status) != 0)
            continue;
        unsigned char Address[AddressBytes];
        if (Permanent(Names[i], Address)) {
            AddValue(&Addresses, (const char*)Address, AddressBytes);
            continue;
        }
        snprintf(Path, sizeof Path, "/sys/class/net/%.*s/addr_assign_type", NameBytes - 1, Names[i]);
        ReadWhole(Path, &Text);
        if (Text.Length < 0 || strcmp(Text.Bytes, "0\n") != 0)
            continue;
        snprintf(Path, sizeof Path, "/sys/class/net/%.*s/address", NameBytes - 1, Names[i]);
        ReadWhole(Path, &Text);
        if (Text.Length > 0 && ParseAddress(Text.Bytes, Address))
            AddValue(&Addresses, (const char*)Address, AddressBytes);
    }
    return Addresses.Count;
}

/* Whether a component of Path is a USB bus, "usb1", "usb2"... */
static int OnUsbBus(const char* Path)
{
    for (const char* At = strstr(Path, "usb"); At != NULL; At = strstr(At + 1, "usb")) {
        if (At != Path && At[-1] != '/')
            continue;
        const char* End = At + 3;
        while (*End >= '0' && *End <= '9')
            ++End;
        if (End > At + 3 && (*End == '/' || *End == '\0'))
            return 1;
    }
    return 0;
}

static int StartsWith(const char* Text, const char* Prefix)
{
    return strncmp(Text, Prefix, strlen(Prefix)) == 0;
}

/* Text without the blanks and zero bytes that firmware pads it with, at
   both ends; its length. */
static size_t Trim(const char* Text, size_t Length, const char** Start)
{
    /* strchr finds the terminating zero too, so zero bytes count as padding. */
    while (Length > 0 && strchr(" \t\n", *Text) != NULL) {
        ++Text;
        --Length;
    }
    while (Length > 0 && strchr(" \t\n", Text[Length - 1]) != NULL)
        --Length;
    *Start = Text;
    return Length;
}

/* A serial that counts: printable, and not one character repeated. */
static int IsSerial(const char* Serial, size_t Length)
{
    if (Length == 0)
        return 0;
    int Repeated = 1;
    for (size_t i = 0; i < Length; ++i) {
        if (Serial[i] < 0x20 || Serial[i] > 0x7e)
            return 0;
        Repeated = Repeated && Serial[i] == Serial[0];
    }
    return !Repeated;
}

static struct Values Serials;

/* A serial kept as text: the first line, trimmed. */
static void TextSerial(const char* Path)
{
    struct FileText Text;
    ReadWhole(Path, &Text);
    if (Text.Length < 0)
        return;
    const char* Line = Text.Bytes;
    const char* End = memchr(Line, '\n', (size_t)Text.Length);
    const char* Start;
    const size_t Length = Trim(Line, End != NULL ? (size_t)(End - Line) : (size_t)Text.Length, &Start);
    if (IsSerial(Start, Length))
        AddValue(&Serials, Start, Length);
}

/* A SCSI disk's unit serial number page, or where it has none its
   identification page, which the floor reads but need not decode: the
   crafted machine and this one have unit serial number pages. */
static void ScsiSerial(const char* Name)
{
    char Path[NameBytes + 64];
    struct FileText Page;
    snprintf(Path, sizeof Path, "/sys/block/%.*s/device/vpd_pg80", NameBytes - 1, Name);
    ReadWhole(Path, &Page);
    if (Page.Length < 0 && errno != ENOENT)
        return;
    if (Page.Length < 0) {
        snprintf(Path, sizeof Path, "/sys/block/%.*s/device/vpd_pg83", NameBytes - 1, Name);
        ReadWhole(Path, &Page);
        return;
    }
    if (Page.Length < 4 || (unsigned char)Page.Bytes[1] != 0x80)
        return;
    const size_t Body = (size_t)((unsigned char)Page.Bytes[2] << 8 | (unsigned char)Page.Bytes[3]);
    if (4 + Body > (size_t)Page.Length)
        return;
    const char* Start;
    const size_t Length = Trim(Page.Bytes + 4, Body, &Start);
    if (IsSerial(Start, Length))
        AddValue(&Serials, Start, Length);
}

static int SurveyDisks(void)
{
    Serials.Count = 0;
    const int Count = ListNames("/sys/block", Names);
    char Path[NameBytes + 64], Link[4096];
    struct FileText Text;
    struct stat Status;
    for (int i = 0; i < Count; ++i) {
        const char* Name = Names[i];
        snprintf(Path, sizeof Path, "/sys/block/%.*s/partition", NameBytes - 1, Name);
        if (stat(Path, &Status) == 0)
            continue;
        /* A disk without a device behind it is made by software. */
        snprintf(Path, sizeof Path, "/sys/block/%.*s/device", NameBytes - 1, Name);
        if (stat(Path, &Status) != 0)
            continue;
        snprintf(Path, sizeof Path, "/sys/block/%.*s/removable", NameBytes - 1, Name);
        ReadWhole(Path, &Text);
        if (Text.Length >= 0 && strcmp(Text.Bytes, "1\n") == 0)
            continue;
        /* The disk's own directory lies under its device, so the link to it
           names the buses the device hangs off. */
        snprintf(Path, sizeof Path, "/sys/block/%.*s", NameBytes - 1, Name);
        const ssize_t Length = readlink(Path, Link, sizeof Link - 1);
        Link[Length < 0 ? 0 : Length] = '\0';
        if (OnUsbBus(Link))
            continue;
        if (StartsWith(Name, "nvme")) {
            snprintf(Path, sizeof Path, "/sys/block/%.*s/device/serial", NameBytes - 1, Name);
            TextSerial(Path);
        } else if (StartsWith(Name, "sd")) {
            ScsiSerial(Name);
        } else if (StartsWith(Name, "vd")) {
            snprintf(Path, sizeof Path, "/sys/block/%.*s/serial", NameBytes - 1, Name);
            TextSerial(Path);
        }
    }
    return Serials.Count;
}

static int SurveyMachineId(void)
{
    struct FileText Text;
    ReadWhole("/etc/machine-id", &Text);
    /* 32 lower-case hexadecimal digits, then a line end or nothing. */
    if (!(Text.Length == 32 || (Text.Length == 33 && Text.Bytes[32] == '\n')))
        return 0;
    for (int i = 0; i < 32; ++i)
        if (!((Text.Bytes[i] >= '0' && Text.Bytes[i] <= '9') || (Text.Bytes[i] >= 'a' && Text.Bytes[i] <= 'f')))
            return 0;
    return strncmp(Text.Bytes, "00000000000000000000000000000000", 32) != 0;
}

int MachineFloorSurvey(void)
{
    return SurveyInterfaces() + SurveyDisks() + SurveyMachineId();
}

