// The two forms of `hwid probe`'s report: text for a person and JSON for a
// program. Both print the whole report and nothing else.
#ifndef HWID_TOOLS_PROBE_PRINTERS_H
#define HWID_TOOLS_PROBE_PRINTERS_H

#include <ostream>

#include "probe_report.h"

namespace hwid {

void PrintProbeText(std::ostream& Out, const ProbeReport& Report);

// One JSON object on one line.
void PrintProbeJson(std::ostream& Out, const ProbeReport& Report);

}

#endif
