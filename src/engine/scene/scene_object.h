#pragma once
// SObject: the scene node. Every node belongs to one scene (SScene), which keeps all its nodes in one
// flat list in creation order; that list decides the order of updating and drawing. Nodes also form a
// tree through parent and child links, which carries transforms (World = Local x the parent's World),
// visibility and alpha. Nodes are reference counted: RefCount holds the extra references, and Release
// deletes the node when the count drops to 0 or below. A node is also deleted with its parent, and when
// its scene is cleared or destroyed, whatever its count.
//
// Nodes are made with new (every member starts at zero or at the value given here) and set up by
// their class's Init; they are destroyed only with delete, which runs the derived destructors down to
// ~SObject. The node classes are told apart at run time by kind codes.
#include <cstdint>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"

class DSpace;
class SScene;
class PickVolume;
class SObject;

// Kind codes of the node classes of the scene graph.
namespace NodeKind {
inline constexpr int32_t MeshPart = 11;
inline constexpr int32_t Effect = 20;  // released effect nodes are recycled by their scene
inline constexpr int32_t Emitter = 21;
inline constexpr int32_t LightPoint = 22;
inline constexpr int32_t BlinkLight = 71;
inline constexpr int32_t EngineBoosters = 73;
}  // namespace NodeKind

// A doubly linked list of items (first, last, count) that carry their own links, the members PrevLink
// and NextLink of T. Nodes sit in two such lists at once: their parent's child list and their scene's
// node list. The list never owns its items.
template <class T, T* T::*PrevLink, T* T::*NextLink> struct SLinkedList {
    T* First = nullptr;
    T* Last = nullptr;
    int32_t Count = 0;

    bool Contains(const T* item) const { return item && (item->*PrevLink || First == item); }
    void Append(T* item) { InsertAfter(Last, item); }
    // Links the item right after `after` (at the front when after is none).
    void InsertAfter(T* after, T* item)
    {
        item->*PrevLink = after;
        item->*NextLink = after ? after->*NextLink : First;
        if (item->*NextLink)
            (item->*NextLink)->*PrevLink = item;
        else
            Last = item;
        if (after)
            after->*NextLink = item;
        else
            First = item;
        ++Count;
    }
    // Unlinks the item when it is in this list; an item of no list is left alone.
    void Remove(T* item)
    {
        if (!Contains(item))
            return;
        if (item->*PrevLink)
            (item->*PrevLink)->*NextLink = item->*NextLink;
        else
            First = item->*NextLink;
        if (item->*NextLink)
            (item->*NextLink)->*PrevLink = item->*PrevLink;
        else
            Last = item->*PrevLink;
        item->*PrevLink = item->*NextLink = nullptr;
        --Count;
    }
};

struct SChildList;

// A singly linked intrusive list (first, last, count) whose items carry their own "next" link, the
// member Link of T.
template <class T, T* T::*Link> struct SObjList {
    T* First = nullptr;
    T* Last = nullptr;
    int32_t Count = 0;

    void Append(T* item)
    {
        item->*Link = nullptr;
        if (Last)
            Last->*Link = item;
        else
            First = item;
        Last = item;
        ++Count;
    }
    // An item without a next link that is not the last item is in no list: nothing happens. Otherwise
    // the item is looked up from the first one and unlinked; an item that is not found is left alone.
    void Remove(T* item)
    {
        if (!item || (!(item->*Link) && item != Last))
            return;
        T* prev = nullptr;
        T* cur = First;
        while (cur && cur != item) {
            prev = cur;
            cur = cur->*Link;
        }
        if (!cur)
            return;
        if (prev)
            prev->*Link = item->*Link;
        else
            First = item->*Link;
        if (Last == item)
            Last = prev;
        item->*Link = nullptr;
        --Count;
    }
};

class SObject {
public:
    SObject();
    // Deletes the pick volume and every child (whatever their reference counts), then leaves the
    // parent's child list and the scene's node list (telling the scene that its list changed).
    virtual ~SObject();
    SObject(const SObject&) = delete;
    SObject& operator=(const SObject&) = delete;

    // Links the node at the end of the scene's node list and of the parent's child list and gives it
    // its kind and Id. False only without a scene, or when the parent is the node itself.
    bool Init(SScene* scene, SObject* parent, int32_t kind);

    // Drops one reference (see OnRelease) and returns the new count. A node that is being deleted is
    // not touched: the call is logged and returns 0.
    int32_t Release();
    // The same for a node held by pointer, which may already be gone: a pointer to a node that no
    // longer exists (released twice) is only logged, and 0 returned.
    static int32_t Release(SObject* node);
    // Moves the node to the end of the new parent's child list (or makes it a root). A parent that is
    // the node itself or one of its descendants would make the tree a cycle: the call is logged and
    // the node keeps its parent.
    virtual void SetParent(SObject* parent);
    // Computes derived data and tells whether the node is ready to draw.
    virtual bool Prepare() { return true; }
    // The per-frame update; the base recomputes the transform.
    virtual void Update(float dt) { UpdateTransform(dt); }
    // Called by UpdateTransform when TransformHookOn is set and World was recomputed.
    virtual void OnTransform() { }
    // The visibility test: sets Visible (and the size values); the base leaves Visible as it is.
    virtual void PreRender() { }
    virtual void Render() { }

    // Recomputes World when something changed (see scene_object.cpp); Changed tells whether it did.
    void UpdateTransform(float dt);
    // Prepare of the node, then of every descendant; false at the first one that is not ready.
    bool AllReady();
    // Update of the node, then of its children in order.
    void UpdateTree(float dt);
    // PreRender; when then Visible, Render and the children's RenderTree in order.
    void RenderTree();
    void SetVisibleTree(bool flag);
    // True while the node exists (it was made and is not being deleted).
    static bool IsLive(const SObject* node);

    // The scene's walk (SScene::Update) reads the link, the pass number and the switch of every node,
    // also of the nodes it passes over: they stand together at the front, in the node's first cache line.
    SObject* ScenePrev = nullptr;
    SObject* SceneNext = nullptr;
    // The scene's update pass that last updated the node (0: none); see SScene::UpdatePass.
    uint32_t UpdatePass = 0;
    bool Enabled = false;
    DSpace* DS = nullptr;
    SScene* Scene = nullptr;
    SObject* Parent = nullptr;
    SObject* SiblingPrev = nullptr;
    SObject* SiblingNext = nullptr;
    SChildList* Children = nullptr;
    int32_t Kind = 0;
    uint32_t Id = 0;
    PickVolume* Volume = nullptr;  // the node's pick volume (owned), or none
    int32_t RefCount = 0;
    bool Attached = false;
    bool InheritAlpha = false;
    bool CameraRelative = false;
    bool UseParentWorld = false;
    Matrix Local{};
    bool Scaled = false;
    bool Dirty = false;
    bool TransformHookOn = false;
    Matrix World{};
    bool Changed = false;
    bool TreeScaled = false;
    Vec3 WorldPos{};
    float SizeFactor = 0.0f;
    float ApparentSize = 0.0f;
    float Distance = 0.0f;
    bool Visible = false;
    bool DrawAsPoint = false;
    Vec4 Color{};
    float Alpha = 0.0f;
    bool InEnvMap = false;
    bool ShadowCaster = false;
    bool PrevUseParentWorld = false;
    Matrix PrevLocal{};
    // Link in the scene's pool of recycled effect nodes (kind 20 only).
    SObject* PoolNext = nullptr;

protected:
    // The last step of Release: the base decrements RefCount and deletes the node when the new count
    // is 0 or less. Effect nodes recycle themselves instead.
    virtual int32_t OnRelease();

private:
    bool Dying = false;
};

// A node's own child list, linked through SiblingPrev and SiblingNext.
struct SChildList : SLinkedList<SObject, &SObject::SiblingPrev, &SObject::SiblingNext> { };
// The scene's node list, linked through ScenePrev and SceneNext.
struct SNodeList : SLinkedList<SObject, &SObject::ScenePrev, &SObject::SceneNext> { };
