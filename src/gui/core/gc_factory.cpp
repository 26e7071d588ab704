// The component factory: one block of a page or container file becomes a component of the kind its
// keyword names.
#include <strings.h>

#include "basic/files/in_file.h"
#include "gui/components/dpolygon.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_mesh.h"
#include "gui/components/gc_simple.h"
#include "gui/components/gc_status.h"
#include "gui/components/gc_text_box.h"
#include "gui/components/gc_window.h"
#include "gui/core/gc_component.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_read_budget.h"

namespace {

using Reader = GcComponent* (*)(GcDesktop* desktop, const char* name, InFile* file);

struct Kind {
    const char* Keyword;
    Reader Read;
};

// In the order the keywords are tested.
const Kind Kinds[] = {
    {"BUTTON", GcButton::Read}, {"EDITBOX", GcEditBox::Read}, {"LISTBOX", GcListBox::Read},
    {"STATUS", GcStatus::Read}, {"ICON", GcIcon::Read},       {"BOUNDER", GcWindow::Read},
    {"LINE", GcLine::Read},     {"GRID", GcGrid::Read},       {"CONTAINER", GcContainer::Read},
    {"SLIDER", GcSlider::Read}, {"TEXTBOX", GcTextBox::Read}, {"POLY", GcPolygon::Read},
    {"RECT", GcRect::Read},     {"MESH", GcMesh::Read},       {"NPC", GcNpc::Read},
};

// Containers nest their children's blocks; deeper than this the file is refused (a runaway file
// must not exhaust the stack).
constexpr int MaxNesting = 32;
int Nesting = 0;

struct NestingGuard {
    NestingGuard() { ++Nesting; }
    ~NestingGuard() { --Nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

GcComponent* GcComponent::Create(InFile* file, const char* keyword, const char* name, GcDesktop* desktop)
{
    for (const Kind& kind : Kinds)
        if (strcasecmp(keyword, kind.Keyword) == 0) {
            if (Nesting >= MaxNesting)
                file->InputError("Components nested too deeply");
            NestingGuard guard;
            GcReadBudget::Charge(file, 1);
            // The component's block, from its keyword's line: a file that ends before its END was
            // cut short (a container file's own block is the file and ends with it).
            const InBlock block(*file);
            return kind.Read(desktop, name, file);
        }
    file->InputError("Invalid keyword");
}
