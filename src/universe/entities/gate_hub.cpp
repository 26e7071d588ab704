// Gate-network hubs: their block and the list of their gates (see gate_hub.h).
#include "universe/entities/gate_hub.h"

#include <memory>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/core/script_io.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/gate.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

UUlvax::~UUlvax()
{
    // Each gate's destructor takes it out of the list (and out of the tree).
    while (!Gates.empty())
        delete Gates.back();
}

bool UUlvax::InitKind()
{
    UEntity::InitKind();
    SetParent(TheUniverse, 0);
    Kind = KindUlvax;
    Color[0] = Color[1] = Color[2] = Color[3] = 1.0f;
    Gravity = 1.0f;
    return true;
}

bool UUlvax::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    if (KeyIs(k, "Color")) {
        ReadColorFloats(file, Color, 3);
    } else if (KeyIs(k, "GUIColor")) {
        file.ReadColor(GUIColor);
    } else if (KeyIs(k, "Background")) {
        for (float& v : Background)
            v = file.ReadFloat();
    } else if (KeyIs(k, "NumStars")) {
        NumStars = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "Gravity")) {
        Gravity = Damaging = ReadPercent(file);
    } else if (KeyIs(k, "Damaging")) {
        Damaging = ReadPercent(file);
    } else if (KeyIs(k, "Time")) {
        Time = file.ReadFloat();
    } else if (KeyIs(k, "GATE")) {
        // The gate is this hub's only once its block is read: a block that fails leaves nothing.
        auto gate = std::make_unique<UGate>();
        Universe::ReadTree(gate.get(), file);
        gate->SetHub(this);
        gate.release();
    } else {
        return false;
    }
    return true;
}

bool UUlvax::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("%sColor %G %G %G\n", in, double(Color[0]), double(Color[1]), double(Color[2]));
    out.Printf("%sBackground", in);
    for (float v : Background)
        out.Printf(" %G", double(v));
    out.Printf("\n%sNumStars %u\n", in, NumStars);
    out.Printf("%sGravity %G\n", in, double(Gravity * 100.0f));
    out.Printf("%sDamaging %G\n", in, double(Damaging * 100.0f));
    const std::string inner = IndentTabs(indent + 1);
    for (UGate* gate : Gates) {
        out.Printf("\n%sGATE\n", in);
        if (UEntity* parent = gate->Parent()) {
            // Quoted the way names are, so that one holding a quote reads back. A place that its
            // name does not find (it has none, or an earlier place has the same) is named by its
            // script ID, which a saved game gives back before the hub is read.
            const bool found = TheUniverse && TheUniverse->FindObjectByName(parent->EntityName.Key.c_str()) == parent;
            if (found || !parent->Id()) {
                out.Printf("%sParent ", inner.c_str());
                WriteQuoted(out, parent->EntityName.Key.c_str());
                out.Printf("\n");
            } else {
                out.Printf("%sParent 0x%08X\n", inner.c_str(), parent->Id());
            }
        }
        if (!gate->Write(out, indent + 1))
            return false;
        if (UEntity* child = gate->FirstChild())
            if (!child->WriteTree(out, indent + 1, true, true))
                return false;
        out.Printf("%sEND\n", in);
    }
    return true;
}
