// Writing entity trees as sections, the form that the factory reads back (see entity.h).
#include <cctype>
#include <string>

#include "basic/files/out_file.h"
#include "universe/entities/entity.h"
#include "universe/entities/gate.h"
#include "universe/io/indent.h"

bool UEntity::WriteTree(OutFile& out, int32_t indent, bool withSection, bool withSiblings)
{
    for (UEntity* e = this; e; e = withSiblings ? e->NextSibling() : nullptr) {
        // A gate is written inside its hub's section; one without a hub stands here, under "GATE",
        // so that it is not lost.
        const bool gate = e->IsKind(KindGate);
        if (gate && static_cast<UGate*>(e)->Hub)
            continue;
        const std::string tabs = IndentTabs(indent);
        int32_t inner = indent;
        if (withSection) {
            std::string keyword = gate ? "GATE" : e->TypeName();
            for (char& c : keyword)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            out.Printf("\n%s%s\n", tabs.c_str(), keyword.c_str());
            ++inner;
        }
        if (!e->Write(out, inner))
            return false;
        if (UEntity* child = e->FirstChild())
            if (!child->WriteTree(out, inner, true, true))
                return false;
        if (withSection)
            out.Printf("%sEND\n", tabs.c_str());
        if (!withSiblings)
            break;
    }
    return true;
}
