// The disks' candidates for the machine identity: each fixed disk's serial,
// read as any user may read it: NVMe controllers' serials, SCSI and SATA
// disks' unit serial number page (or, where a disk has none, a canonical
// designator of its identification page), virtio disks' serials.
#ifndef HWID_DISK_PARTS_H
#define HWID_DISK_PARTS_H

#include <string>
#include <vector>

#include "machine_parts.h"

namespace hwid {

// The serial of a unit serial number page (SCSI VPD page 0x80) as the
// kernel gives it in vpd_pg80, with its blanks trimmed; false where Page is
// not such a page.
bool SerialOfUnitSerialPage(const std::string& Page, std::string& Serial);

// The canonical designator of a device identification page (SCSI VPD page
// 0x83, vpd_pg83): of the designators of the logical unit itself, the first
// NAA name, else the first EUI-64, else the first UUID, else the first SCSI
// name string, else the first T10 vendor identification, written as Linux's
// `wwid` writes them ("naa." or "eui." and lower-case hexadecimal, "uuid."
// and the UUID's hexadecimal, a name string as it is, "t10." and the text
// with its blanks trimmed). False where Page holds none or is no such page.
bool CanonicalDesignator(const std::string& Page, std::string& Designator);

// Appends a candidate for each disk under Root's /sys/block, by name.
void SurveyDisks(const std::string& Root, std::vector<PartCandidate>& Candidates);

}

#endif
