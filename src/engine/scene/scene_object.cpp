/*
 * Keeps a scene node linked into its scene's flat list and its parent's child list, and derives
 * its world transform from the parent chain. Init does the linking, and the destructor undoes it,
 * taking the whole subtree along. Releases pass through a registry of existing nodes before they
 * reach the reference count. The tree walks recurse parent first, because UpdateTransform reads
 * the parent's World and Changed as that node's last update left them.
 */
#include "engine/scene/scene_object.h"

#include <cstring>
#include <unordered_set>

#include "basic/core/log.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene/scene.h"

namespace {

// Every node that exists, so that a Release on a node that was already deleted can be told apart
// from one on a live node and refused instead of touching freed memory. Main thread only.
std::unordered_set<const SObject*>& LiveNodes()
{
    static std::unordered_set<const SObject*> nodes;
    return nodes;
}

bool IsAllZero(const Matrix& m)
{
    static const Matrix zero{};
    return std::memcmp(&m, &zero, sizeof(Matrix)) == 0;
}

}  // namespace

// ---- nodes --------------------------------------------------------------------------------------------

SObject::SObject() { LiveNodes().insert(this); }

bool SObject::IsLive(const SObject* node)
{
    // The lookup uses only the pointer's value, so it must come before the Dying test, which reads
    // the node.
    if (!LiveNodes().count(node))
        return false;
    return !node->Dying;
}

bool SObject::Init(SScene* scene, SObject* parent, int32_t kind)
{
    if (!scene) {
        LogPrint("SObject::Init: a node of kind %d has no scene", kind);
        return false;
    }
    if (parent == this) {
        LogPrint("SObject::Init: a node of kind %d cannot be its own parent", kind);
        return false;
    }
    DS = scene->DS;
    Scene = scene;
    // Append does not check for membership, so Init must run only once per node. The failure
    // checks come first so that a refused node stays unlinked.
    scene->Nodes.Append(this);
    Parent = parent;
    if (!Children)
        Children = new SChildList;
    if (parent) {
        if (!parent->Children)
            parent->Children = new SChildList;
        parent->Children->Append(this);
    }
    Kind = kind;
    ++scene->NodeCount;
    // With a node count of 5 after the increment, the Id is 0xF0000005.
    Id = uint32_t(scene->NodeCount) | 0xF0000000u;
    SizeFactor = ApparentSize = Alpha = 1.0f;
    Visible = true;
    Enabled = true;
    Color = {1.0f, 1.0f, 1.0f, 1.0f};
    // The first update computes World even when Local was never set (it then becomes the identity).
    Dirty = true;
    return true;
}

SObject::~SObject()
{
    // Set first, so that a Release reaching this node while its volume and children are deleted is
    // refused instead of deleting it twice.
    Dying = true;
    delete Volume;
    Volume = nullptr;
    if (Children) {
        // Each child's destructor unlinks it from this list, which moves First on and ends the
        // loop.
        while (Children->First)
            delete Children->First;
        delete Children;
        Children = nullptr;
    }
    if (Parent && Parent->Children)
        Parent->Children->Remove(this);
    Parent = nullptr;
    if (Scene && Scene->Nodes.Contains(this)) {
        Scene->Nodes.Remove(this);
        Scene->ListChanged = true;
    }
    LiveNodes().erase(this);
}

int32_t SObject::Release()
{
    if (Dying) {
        LogPrint("SObject::Release: node %08X is being deleted; the release is ignored", Id);
        return 0;
    }
    return OnRelease();
}

int32_t SObject::Release(SObject* node)
{
    if (!LiveNodes().count(node)) {
        LogPrint("SObject::Release: the node was already deleted; the release is ignored");
        return 0;
    }
    return node->Release();
}

int32_t SObject::OnRelease()
{
    // A count of 2 drops to 1 and the node stays; 1 or a fresh node's 0 drops to 0 or -1 and
    // deletes it. The local copy is needed because the member is gone after the delete.
    const int32_t count = --RefCount;
    if (count <= 0)
        delete this;
    return count;
}

void SObject::SetParent(SObject* parent)
{
    // With A above B above C, giving A the parent C walks C, B, A and is refused.
    for (const SObject* p = parent; p; p = p->Parent)
        if (p == this) {
            LogPrint("SObject::SetParent: node %08X cannot become a child of itself or of its own descendant", Id);
            return;
        }
    // A node has one pair of sibling links, so it must leave the old list before it is appended to
    // the new one.
    if (Parent && Parent->Children)
        Parent->Children->Remove(this);
    Parent = parent;
    if (parent) {
        if (!parent->Children)
            parent->Children = new SChildList;
        parent->Children->Append(this);
    }
}

void SObject::UpdateTransform(float)
{
    // Comparing Local with its saved copy catches direct writes to it without Dirty being set.
    Changed = Dirty || TransformHookOn || (Parent && Parent->Changed) || UseParentWorld != PrevUseParentWorld ||
              std::memcmp(&Local, &PrevLocal, sizeof(Matrix)) != 0;
    if (!Changed)
        return;
    if (UseParentWorld) {
        World = Parent ? Parent->World : MatrixIdentity();
        Scaled = false;
    } else {
        World = Parent ? Local * Parent->World : Local;
        // A Local left at zero gives a zero product, so a child like this gets the identity, not
        // its parent's World.
        if (IsAllZero(World))
            World = MatrixIdentity();
    }
    TreeScaled = Scaled || (Parent && Parent->TreeScaled);
    // Runs before WorldPos is taken, so a hook that alters World also moves WorldPos.
    if (TransformHookOn)
        OnTransform();
    WorldPos = {World._41, World._42, World._43};
    PrevUseParentWorld = UseParentWorld;
    PrevLocal = Local;
    Dirty = false;
}

bool SObject::AllReady()
{
    if (!Prepare())
        return false;
    if (Children)
        for (SObject* c = Children->First; c; c = c->SiblingNext)
            if (!c->AllReady())
                return false;
    return true;
}

void SObject::UpdateTree(float dt)
{
    Update(dt);
    if (Children)
        for (SObject* c = Children->First; c; c = c->SiblingNext)
            c->UpdateTree(dt);
}

void SObject::RenderTree()
{
    PreRender();
    // A hidden node cuts off its subtree: the children's PreRender does not run and their Visible
    // flags keep their old values.
    if (!Visible)
        return;
    Render();
    if (Children)
        for (SObject* c = Children->First; c; c = c->SiblingNext)
            c->RenderTree();
}

void SObject::SetVisibleTree(bool flag)
{
    Visible = flag;
    if (Children)
        for (SObject* c = Children->First; c; c = c->SiblingNext)
            c->SetVisibleTree(flag);
}
