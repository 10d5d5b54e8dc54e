// `hwid probe`'s report as one JSON object, member by member in the order
// of the text form.
#include "json_writer.h"
#include "probe_printers.h"

namespace hwid {

namespace {

// ValueName is the member that holds an answer's value: "mac" or "serial".
void WriteAnswers(JsonWriter& Json, const std::vector<ProbeAnswer>& Answers, const char* ValueName)
{
    Json.BeginArray();
    for (const ProbeAnswer& Answer : Answers) {
        Json.BeginObject().Key("name").String(Answer.Name).Key("answers").Bool(Answer.Answers);
        if (Answer.Answers)
            Json.Key(ValueName).String(Answer.Value);
        if (!Answer.Reason.empty())
            Json.Key(Answer.Answers ? "remark" : "reason").String(Answer.Reason);
        Json.EndObject();
    }
    Json.EndArray();
}

void WriteFacts(JsonWriter& Json, const std::vector<Fact>& Facts)
{
    Json.BeginArray();
    for (const Fact& Item : Facts)
        Json.BeginObject().Key("name").String(Item.Key).Key("value").String(Item.Value).EndObject();
    Json.EndArray();
}

void WriteFinding(JsonWriter& Json, const MachineFinding& Finding)
{
    Json.BeginObject().Key("found").Bool(Finding.Found).Key("verdict").String(Finding.Verdict)
        .Key("facts");
    WriteFacts(Json, Finding.Facts);
    Json.EndObject();
}

// The machine identity's candidates, each with its choice and the survey's
// reason, and how many it takes of each kind; a value it does not show is
// null.
void WriteMachineParts(JsonWriter& Json, const ProbeReport& Report)
{
    Json.BeginObject().Key("parts").BeginArray();
    for (const PartCandidate& Part : Report.MachineParts) {
        Json.BeginObject().Key("kind").String(MachinePartKindName(Part.Kind)).Key("source").String(Part.Source)
            .Key("value");
        const std::string Value = ShownPartValue(Part);
        if (Value.empty())
            Json.Null();
        else
            Json.String(Value);
        Json.Key("choice").String(PartChoiceName(Part.Choice)).Key("reason").String(Part.Reason).EndObject();
    }
    Json.EndArray().Key("taken").BeginObject();
    for (std::size_t Kind = 0; Kind < identity_format::KindCount; ++Kind)
        Json.Key(identity_format::KindNames[Kind]).Number(Report.TakenParts[Kind]);
    Json.EndObject().Key("considered").Number(Report.MachineParts.size()).EndObject();
}

}

void PrintProbeJson(std::ostream& Out, const ProbeReport& Report)
{
    JsonWriter Json;
    Json.BeginObject().Key("interfaces");
    WriteAnswers(Json, Report.Interfaces, "mac");
    Json.Key("nodes");
    WriteAnswers(Json, Report.Nodes, "serial");
    Json.Key("other_interfaces").BeginArray();
    for (const OtherInterface& Other : Report.OtherInterfaces) {
        Json.BeginObject().Key("name").String(Other.Name).Key("mac");
        if (Other.Mac.empty())
            Json.Null();
        else
            Json.String(Other.Mac);
        Json.EndObject();
    }
    Json.EndArray().Key("other_disks").BeginArray();
    for (const OtherDisk& Disk : Report.OtherDisks)
        Json.BeginObject().Key("name").String(Disk.Name).Key("node").String(Disk.Node)
            .Key("node_exists").Bool(Disk.NodeExists).Key("node_is_anothers").Bool(Disk.NodeIsAnothers).EndObject();
    Json.EndArray().Key("lifetimes").BeginArray();
    for (const PartLifetime& Part : Report.Lifetimes) {
        Json.BeginObject().Key("name").String(Part.Name).Key("lasts").Bool(Part.Lasts)
            .Key("verdict").String(Part.Verdict).Key("facts");
        WriteFacts(Json, Part.Facts);
        // The judgement itself, for programs: what the part is and, for an
        // interface, where its address comes from.
        Json.Key("kind").String(HardwareKindName(Part.Kind)).Key("removable").Bool(Part.Removable)
            .Key("shared_default");
        if (Part.SharedDefault.empty())
            Json.Null();
        else
            Json.String(Part.SharedDefault);
        if (Part.IsInterface) {
            Json.Key("address").String(AddressOriginName(Part.Origin)).Key("taken_from");
            if (Part.InheritedFrom.empty())
                Json.Null();
            else
                Json.String(Part.InheritedFrom);
        }
        Json.EndObject();
    }
    Json.EndArray().Key("machine").BeginObject().Key("container");
    WriteFinding(Json, Report.Container);
    Json.Key("virtual_machine");
    WriteFinding(Json, Report.VirtualMachine);
    Json.EndObject().Key("summary").BeginObject()
        .Key("lasting").Number(Report.Lasting)
        .Key("answering").Number(Report.Lifetimes.size())
        .Key("text").String(Report.Summary)
        .EndObject().Key("machine_identity");
    WriteMachineParts(Json, Report);
    Json.EndObject();
    Out << Json.Text() << '\n';
}

}
