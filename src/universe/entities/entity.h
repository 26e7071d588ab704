#pragma once
// UEntity: the base of every universe entity (star systems, bodies, locations, gates, fleets, ships,
// devices, crew...). It is a script object with a localized name, a kind code and its kind test, an
// index, a place in the one tree of entities under the universe, origin flags, a tech category and a
// secret theory, and a block of keyword lines that universe files and saved games hold for it.
// An entity owns its children: deleting it deletes its whole subtree.
//
// There is no run-time type information: an entity tells what it is by its kind code, by IsKind and
// by TypeName, which written in upper case is also the keyword of its section in files.
#include <cstdint>
#include <vector>

#include "script/core/script_object.h"
#include "script/text/text_table.h"

class InFile;
class OutFile;
struct cExprNode;
struct TechCategory;
class UTheory;
class URace;

enum EntityKind : int32_t {
    KindEntity = 1,
    KindUniverse = 2,
    KindRaceEntity = 3,
    KindSystem = 100,
    KindEffect = 103,
    KindObstacle = 104,
    KindPipe = 105,
    KindUlvax = 106,
    KindPlace = 107,
    KindBgImage = 108,
    KindLocation = 200,
    KindStation = 201,
    KindSpyProbe = 202,
    KindAsteroidField = 203,
    KindFleet = 204,
    KindGate = 205,
    KindCelestial = 206,
    KindNavPoint = 207,
    KindOwnedLocation = 250,
    KindMovingLocation = 251,
    KindShip = 302,
    KindDevice = 305,
    KindAsteroidScene = 310,
    KindNpc = 400,
};

class UEntity;
class UDevice;
using EntityList = std::vector<UEntity*>;
// The deepest an entity may stand below the universe through "Parent" lines (nested sections have the
// same bound).
inline constexpr int32_t MaxEntityDepth = 64;

// A test of the searches: true accepts the entity.
using EntityTest = bool (*)(const UEntity& entity, const void* data);

class UEntity : public cScriptObject {
public:
    UEntity();
    // Unlinks the entity from its parent, then deletes its children one after another.
    ~UEntity() override;

    // ---- script-object operations ------------------------------------------------------------------
    // "name" with a string value sets the name key; anything else does nothing.
    void SetVar(const char* name, float value) override;
    // "utype" (the kind code), "parent" (its script ID, 0 for none), "name" (a new string value);
    // other names leave the value unset. Always false.
    bool GetVar(const char* name, float& value) override;
    const char* TypeName() const override { return "entity"; }
    // The script name is the localized text of the name; the displayed name is the name key itself
    // (what dialogs remember an object by, and what "#" constants and lookups by name use).
    const char* Name() const override { return EntityName.Text.c_str(); }
    const char* DisplayName() const override { return EntityName.Key.c_str(); }
    int32_t EntityValue() const override { return Kind; }
    UEntity* UniverseObject() override { return this; }

    // ---- entity operations -------------------------------------------------------------------------
    virtual bool IsKind(int32_t kind) const { return kind == KindEntity; }
    // Sets the kind code and the class's defaults; FromSystem follows the universe's flag for reading
    // star-system files. Every class calls its base's InitKind first.
    virtual bool InitKind();
    virtual bool Prepare() { return true; }
    virtual void Update() { }
    // Every proper descendant, pre-order, whose condition (evaluated with the entity as the current
    // object of scope "S") is exactly 1: appended to the list / to the selection (up to its 256
    // entries, weight 1). Returns the list's or the selection's count.
    virtual int32_t SelectObjects(EntityList& list, const cExprNode* condition, cScriptObject* context);
    virtual int32_t SelectIds(cSelection& selection, const cExprNode* condition, cScriptObject* context);
    // Moves the entity under parent (appended last, Index = index); none detaches it and keeps Index.
    virtual bool SetParent(UEntity* parent, uint32_t index);
    // One keyword of the base block; false when the keyword is not its own.
    using cScriptObject::Read;
    virtual bool Read(InFile& file, const char* keyword);
    virtual bool CheckLoaded() { return true; }
    // Writes the base block, each line after indent tabs. (The script object's own Write, with a text
    // indent, writes only the variables block.)
    using cScriptObject::Write;
    virtual bool Write(OutFile& out, int32_t indent);
    // Passes the value on to every child.
    virtual void Notify(int32_t value);

    // ---- the tree ----------------------------------------------------------------------------------
    UEntity* FindInTree(EntityTest test, const void* data, bool includeSelf);
    UEntity* FindInChildren(EntityTest test, const void* data, bool includeSelf);
    UEntity* FirstChild() const { return First; }
    UEntity* NextSibling() const { return Next; }
    UEntity* Parent() const { return Owner; }
    int32_t ChildCount() const { return Count; }
    UEntity* FindAncestorByKindCode(int32_t kind) const;
    UEntity* FindAncestorOfKind(int32_t kind) const;
    // The names the views use for the nearest containing entity of a kind and for the first
    // descendant of a kind.
    UEntity* FindChild(int32_t kind) const { return FindAncestorOfKind(kind); }
    UEntity* FindAncestor(int32_t kind) const { return FindAncestorOfKind(kind); }
    UEntity* FindChildByKind(int32_t kind) { return FindDescendantOfKind(kind); }
    bool HasAncestor(const UEntity* entity) const;
    UEntity* FindDescendantByKindCode(int32_t kind);
    UEntity* FindDescendantOfKind(int32_t kind);
    // The first proper descendant whose name key equals name without regard to case; none for "".
    UEntity* FindObjectByName(const char* name);
    void CollectMatching(EntityTest test, EntityList& list, const void* data, bool includeSelf);
    void CollectChildren(EntityTest test, EntityList& list, const void* data, bool includeSelf);
    void CollectDescendants(EntityList& list);
    void CollectChildrenByKindCode(int32_t kind, EntityList& list);
    void CollectDescendantsByKindCode(int32_t kind, EntityList& list);
    void CollectChildrenOfKind(int32_t kind, EntityList& list);
    void CollectDescendantsOfKind(int32_t kind, EntityList& list);
    // Prepare / CheckLoaded on this entity and then on every child's subtree; false at the first failure.
    bool PrepareTree();
    // Writes the entity as a section ("\n<TYPE NAME>", its block one tab deeper, its children's
    // sections, "END") when withSection, else its block and its children's sections only; then, with
    // withSiblings, each next sibling likewise. Gates are written by their hubs (a gate without a hub
    // in its place). False when a block cannot be written.
    bool WriteTree(OutFile& out, int32_t indent, bool withSection, bool withSiblings);
    bool CheckLoadedTree();
    // Update on this entity and every child's subtree (the next sibling is taken before each visit).
    void UpdateTree();
    void Delete() { delete this; }
    // The first direct child that is a device of that device type, or none.
    UDevice* FindDevice(int32_t typeId);
    // FindDevice on this entity, else on each child's subtree in order.
    UDevice* FindDeviceInTree(int32_t typeId);
    // For every direct child that is a ship: each of its devices counts as analysed by the player's
    // race with that probability.
    void SetAnalysisLevel(float probability);
    // Sets the name key and its localized text.
    void SetName(const char* key) { EntityName.SetKey(key); }
    // How far the player's race has scanned the secret theory: its progress, 1 without a secret.
    float GetSecretProgress() const;

    // The name key and its localized text (the key itself when the text table lacks it).
    cTextLine EntityName;
    uint32_t Index = 0;
    uint8_t FromSystem = 0, FromMission = 0, FromStory = 0;
    int32_t Kind = 0;
    TechCategory* TechCat = nullptr;
    uint32_t TechPoints = 0;
    uint32_t TechPointsScanned = 0;
    UTheory* Secret = nullptr;

private:
    void Unlink();
    UEntity* Owner = nullptr;  // the parent
    UEntity* Prev = nullptr;
    UEntity* Next = nullptr;
    UEntity* First = nullptr;
    UEntity* Last = nullptr;
    int32_t Count = 0;
};

// The base of locations, persistent ships and crew: an entity that belongs to a race.
class URaceEntity : public UEntity {
public:
    bool IsKind(int32_t kind) const override { return kind == KindRaceEntity || UEntity::IsKind(kind); }
    bool InitKind() override;
    // The base keywords, then "Race" (a defined race 0..64).
    using UEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    // The base block, then "Race #<name>" (the number when the race has no name) when a race is set.
    using UEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;
    // The race's identifier, -1 without a race.
    virtual int32_t RaceId() const;
    // Points Race at the universe's race id when that race is defined; a negative id clears it and
    // any other id is ignored (scripts may pass any number).
    virtual void SetRace(int32_t id);

    URace* Race = nullptr;
};

// Kind tests of the searches.
bool KindCodeIs(const UEntity& entity, const void* kind);  // data: const int32_t*
bool OfKind(const UEntity& entity, const void* kind);  // data: const int32_t*
bool NameIs(const UEntity& entity, const void* name);  // data: const char*
bool AnyEntity(const UEntity& entity, const void* data);
// For every entity of the list, in list order, appends its direct children whose kind test accepts kind.
void CollectChildrenOfKind(const EntityList& list, int32_t kind, EntityList& out);
