// Scene nodes and the scene's update walk: tree links and cached world transforms, the walk in
// creation order that survives nodes removed or added during it, reference counts, and the refusal
// of double releases and parent cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/scene_fixture.h"

namespace {

int CountOf(const std::vector<std::string>& journal, const std::string& entry)
{
    return int(std::count(journal.begin(), journal.end(), entry));
}

}  // namespace

TEST(SceneNodeTest, InitLinksTheNodeAndGivesItItsDefaults)
{
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    RecordingNode* a = AddNode(scene, j, "a");
    RecordingNode* b = AddNode(scene, j, "b", a, 42);
    EXPECT_EQ(scene.Nodes.Count, 2);
    EXPECT_EQ(scene.Nodes.First, a);
    EXPECT_EQ(scene.Nodes.Last, b);
    EXPECT_EQ(a->Children->First, b);
    EXPECT_EQ(b->Parent, a);
    EXPECT_EQ(b->Kind, 42);
    EXPECT_EQ(a->Id, 0xF0000001u);
    EXPECT_EQ(b->Id, 0xF0000002u);
    EXPECT_TRUE(b->Enabled && b->Visible);
    EXPECT_EQ(b->Alpha, 1.0f);
    EXPECT_EQ(b->SizeFactor, 1.0f);
    EXPECT_EQ(b->RefCount, 0);

    auto* self = new RecordingNode(j, "self");
    EXPECT_FALSE(self->Init(&scene, self, 1));
    EXPECT_FALSE(self->Init(nullptr, nullptr, 1));
    delete self;
}

TEST(SceneNodeTest, WorldTransformsFollowTheTreeAndAreRecomputedOnlyOnChange)
{
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    RecordingNode* root = AddNode(scene, j, "root");
    RecordingNode* child = AddNode(scene, j, "child", root);
    RecordingNode* shared = AddNode(scene, j, "shared", child);
    shared->UseParentWorld = true;
    shared->Scaled = true;

    // Never set: the all-zero Local gives the identity.
    scene.Update(0.1f);
    EXPECT_TRUE(MatrixIsIdentity(root->World));
    EXPECT_TRUE(root->Changed);

    root->Local = MatrixTranslation(10, 0, 0);
    child->Local = MatrixScaling(2.0f) * MatrixTranslation(0, 5, 0);
    child->Scaled = true;
    scene.Update(0.1f);
    EXPECT_EQ(child->World, child->Local * root->Local);
    EXPECT_EQ(child->WorldPos, (Vec3{10, 5, 0}));
    EXPECT_TRUE(child->TreeScaled);
    EXPECT_EQ(shared->World, child->World);
    EXPECT_FALSE(shared->Scaled);  // no transform of its own
    EXPECT_TRUE(shared->TreeScaled);

    // Nothing moved: nothing is recomputed.
    scene.Update(0.1f);
    EXPECT_FALSE(root->Changed || child->Changed || shared->Changed);

    // A moved parent drags its descendants along in the same frame.
    root->Local = MatrixTranslation(20, 0, 0);
    scene.Update(0.1f);
    EXPECT_TRUE(child->Changed && shared->Changed);
    EXPECT_EQ(shared->WorldPos, (Vec3{20, 5, 0}));

    // Dirty forces one recomputation.
    child->Dirty = true;
    scene.Update(0.1f);
    EXPECT_TRUE(child->Changed);
    EXPECT_FALSE(root->Changed);
    EXPECT_FALSE(child->Dirty);
}

TEST(SceneNodeTest, TheUpdateWalkSurvivesNodesRemovedAndAddedDuringIt)
{
    // Each case: which node's update deletes which node (by name), or adds a new node.
    struct Case {
        const char* remover;
        const char* victim;  // none: the remover adds a node "new" instead
    };
    const Case cases[] = {
        {"b", "d"},  // a node not yet updated
        {"c", "a"},  // a node already updated
        {"b", "b"},  // itself
        {"d", "e"},  // the last node
        {"a", "b"},  // a node with a child: the child goes too
        {"c", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remover) + " removes " + (c.victim ? c.victim : "nothing"));
        std::vector<std::string> j;  // outlives the scene, whose nodes write to it
        TestScene scene;
        std::map<std::string, RecordingNode*> nodes;
        for (const char* name : {"a", "b", "c", "d", "e"})
            nodes[name] = AddNode(scene, j, name);
        RecordingNode* bChild = AddNode(scene, j, "b1", nodes["b"]);
        nodes["b1"] = bChild;
        RecordingNode* remover = nodes[c.remover];
        if (c.victim) {
            RecordingNode* victim = nodes[c.victim];
            remover->OnUpdate = [victim] { delete victim; };
        } else {
            remover->OnUpdate = [&] { nodes["new"] = AddNode(scene, j, "new"); };
        }
        scene.Update(0.1f);

        std::vector<std::string> deleted;
        for (const std::string& e : j)
            if (e.find(":deleted") != std::string::npos)
                deleted.push_back(e.substr(0, e.find(':')));
        for (const auto& [name, node] : nodes) {
            const bool gone = std::find(deleted.begin(), deleted.end(), name) != deleted.end();
            const int updates = CountOf(j, name + ":update");
            if (gone) {
                EXPECT_LE(updates, 1) << name;
            } else {
                EXPECT_EQ(updates, 1) << name;
            }
        }
        // Updates happen in creation order.
        std::vector<std::string> order;
        for (const std::string& e : j)
            if (e.find(":update") != std::string::npos)
                order.push_back(e.substr(0, e.find(':')));
        std::vector<std::string> sorted = order;
        const std::vector<std::string> creation = {"a", "b", "c", "d", "e", "b1", "new"};
        std::sort(sorted.begin(), sorted.end(), [&](const std::string& x, const std::string& y) {
            return std::find(creation.begin(), creation.end(), x) < std::find(creation.begin(), creation.end(), y);
        });
        EXPECT_EQ(order, sorted);
        if (!c.victim) {
            EXPECT_EQ(CountOf(j, "new:update"), 1);
        }
    }
}

// After a node's update removed a node, the walk takes in what a walk from the first node would: a node
// in front that was disabled when passed and is enabled now, and a node added in front (as a mesh puts
// its parts behind itself); without a removal neither is updated before the next frame.
TEST(SceneNodeTest, AfterARemovalTheWalkTakesInNodesEnabledOrAddedInFront)
{
    struct Case {
        const char* what;
        bool enableA, addInFront, removeE, removeSelf;
        std::vector<std::string> order;  // the updates of the frame
    } cases[] = {
        {"a removal alone", false, false, true, false, {"b", "c", "d"}},
        {"itself removed", false, false, false, true, {"b", "c", "d", "e"}},
        {"a disabled node enabled, then a removal", true, false, true, false, {"b", "c", "a", "d"}},
        {"a disabled node enabled, no removal", true, false, false, false, {"b", "c", "d", "e"}},
        {"a node added in front, then a removal", false, true, true, false, {"b", "c", "new", "d"}},
        {"a node added in front, no removal", false, true, false, false, {"b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> j;  // outlives the scene, whose nodes write to it
        TestScene scene;
        std::map<std::string, RecordingNode*> nodes;
        for (const char* name : {"a", "b", "c", "d", "e"})
            nodes[name] = AddNode(scene, j, name);
        nodes["a"]->Enabled = false;
        RecordingNode* third = nodes["c"];
        third->OnUpdate = [&, third] {
            if (c.enableA)
                nodes["a"]->Enabled = true;
            if (c.addInFront) {
                RecordingNode* added = AddNode(scene, j, "new");
                scene.Nodes.Remove(added);
                scene.Nodes.InsertAfter(nodes["a"], added);
            }
            if (c.removeE)
                delete nodes["e"];
            if (c.removeSelf)
                delete third;
        };
        scene.Update(0.1f);
        std::vector<std::string> order;
        for (const std::string& e : j)
            if (e.find(":update") != std::string::npos)
                order.push_back(e.substr(0, e.find(':')));
        EXPECT_EQ(order, c.order);
    }
}

TEST(SceneNodeTest, DisabledNodesAreNotUpdated)
{
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    AddNode(scene, j, "a")->Enabled = false;
    AddNode(scene, j, "b");
    scene.Update(0.1f);
    EXPECT_EQ(j, (std::vector<std::string>{"b:update"}));
}

TEST(SceneNodeTest, ReleaseCountsReferencesAndRefusesNodesAlreadyGone)
{
    LogCapture log("scene_release");
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    RecordingNode* held = AddNode(scene, j, "held");
    held->RefCount = 1;
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(CountOf(j, "held:deleted"), 1);
    EXPECT_EQ(scene.Nodes.Count, 0);

    RecordingNode* twice = AddNode(scene, j, "twice");
    twice->RefCount = 1;
    EXPECT_EQ(twice->Release(), 0);  // 1 -> 0: deleted
    EXPECT_EQ(SObject::Release(twice), 0);  // gone already: logged and ignored
    EXPECT_EQ(CountOf(j, "twice:deleted"), 1);
    EXPECT_NE(log.Text().find("already deleted"), std::string::npos);

    RecordingNode* kept = AddNode(scene, j, "kept");
    kept->RefCount = 2;
    EXPECT_EQ(SObject::Release(kept), 1);
    EXPECT_TRUE(SObject::IsLive(kept));

    // A node whose deletion releases one of its own children: the child is deleted once.
    RecordingNode* parent = AddNode(scene, j, "parent");
    RecordingNode* child = AddNode(scene, j, "child", parent);
    struct Releaser : RecordingNode {
        using RecordingNode::RecordingNode;
        ~Releaser() override
        {
            if (Target)
                Target->Release();
        }
        SObject* Target = nullptr;
    };
    auto* releaser = new Releaser(j, "releaser");
    releaser->Init(&scene, child, 1);
    releaser->Target = child;  // child is being deleted when its descendant releases it
    delete parent;
    EXPECT_EQ(CountOf(j, "child:deleted"), 1);
    EXPECT_EQ(CountOf(j, "releaser:deleted"), 1);
    EXPECT_NE(log.Text().find("being deleted"), std::string::npos);
    EXPECT_EQ(scene.Nodes.Count, 1);
}

TEST(SceneNodeTest, ParentCyclesAreRefused)
{
    LogCapture log("scene_cycle");
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    RecordingNode* a = AddNode(scene, j, "a");
    RecordingNode* b = AddNode(scene, j, "b", a);
    RecordingNode* c = AddNode(scene, j, "c", b);
    a->SetParent(c);  // would close the loop a -> b -> c -> a
    EXPECT_EQ(a->Parent, nullptr);
    a->SetParent(a);
    EXPECT_EQ(a->Parent, nullptr);
    EXPECT_NE(log.Text().find("SObject::SetParent"), std::string::npos);

    // A legal move: c becomes a child of a, leaving b's list.
    c->SetParent(a);
    EXPECT_EQ(b->Children->Count, 0);
    EXPECT_EQ(a->Children->Count, 2);
    EXPECT_EQ(a->Children->Last, c);
    scene.Update(0.1f);  // the walk and the transforms still end
    j.clear();
    a->UpdateTree(0.1f);
    EXPECT_EQ(j, (std::vector<std::string>{"a:update", "b:update", "c:update"}));
}

TEST(SceneNodeTest, DeletingANodeTakesItsChildrenAndClearEmptiesTheScene)
{
    std::vector<std::string> j;  // outlives the scene, whose nodes write to it
    TestScene scene;
    RecordingNode* a = AddNode(scene, j, "a");
    AddNode(scene, j, "a1", a);
    AddNode(scene, j, "a2", a)->RefCount = 5;  // counts do not keep children alive
    AddNode(scene, j, "b");
    delete a;
    EXPECT_EQ(scene.Nodes.Count, 1);
    EXPECT_EQ(CountOf(j, "a1:deleted") + CountOf(j, "a2:deleted"), 2);
    AddNode(scene, j, "c")->RefCount = 3;
    scene.Clear();
    EXPECT_EQ(scene.Nodes.Count, 0);
    EXPECT_EQ(scene.Nodes.First, nullptr);
}

TEST(SceneNodeTest, ObjListRemovesOnlyItsOwnItems)
{
    struct Item {
        int value;
        Item* next;
    };
    SObjList<Item, &Item::next> list;
    Item a{1, nullptr}, b{2, nullptr}, c{3, nullptr}, stranger{4, nullptr};
    list.Append(&a);
    list.Append(&b);
    list.Append(&c);
    list.Remove(&stranger);  // in no list
    EXPECT_EQ(list.Count, 3);
    list.Remove(&c);
    EXPECT_EQ(list.Last, &b);
    EXPECT_EQ(b.next, nullptr);
    list.Remove(&a);
    EXPECT_EQ(list.First, &b);
    EXPECT_EQ(list.Count, 1);
}

TEST(SceneNodeTest, ShakeOnlyAtNormalSpeedAndSettlesWithoutShaking)
{
    TestScene scene;
    scene.Update(0.1f);
    scene.ShakeAngle = 2.0f;
    scene.ShakeX = 0.5f;
    scene.ShakeY = -0.25f;
    scene.BuildView();
    const float a = 2.0f * 0.017453292f;
    EXPECT_EQ(scene.ShakeMatrix, MatrixRotationX(a * 0.5f) * MatrixRotationY(a * 0.25f));

    scene.TimeScale = 0.5f;
    scene.ShakeValid = false;
    scene.BuildView();
    EXPECT_TRUE(MatrixIsIdentity(scene.ShakeMatrix));

    scene.TimeScale = 1.0f;
    scene.Update(0.1f);  // no node raised the angle
    scene.BuildView();
    EXPECT_EQ(scene.ShakeX, 0.0f);
    EXPECT_EQ(scene.ShakeY, 0.0f);
    EXPECT_TRUE(MatrixIsIdentity(scene.ShakeMatrix));
}

TEST(SceneNodeTest, TreeWalksVisitParentsFirstAndSkipHiddenBranches)
{
    struct Node : RecordingNode {
        using RecordingNode::RecordingNode;
        bool Prepare() override
        {
            Journal.push_back(Name + ":prepare");
            return Ready;
        }
        void PreRender() override { Visible = Shown; }
        bool Ready = true;
        bool Shown = true;
    };
    std::vector<std::string> j;  // outlives the scene
    TestScene scene;
    auto make = [&](const char* name, SObject* parent) {
        auto* n = new Node(j, name);
        n->Init(&scene, parent, 1);
        return n;
    };
    Node* root = make("root", nullptr);
    Node* a = make("a", root);
    make("a1", a);
    Node* b = make("b", root);
    make("b1", b);
    a->Shown = false;
    root->RenderTree();
    EXPECT_EQ(j, (std::vector<std::string>{"root:draw", "b:draw", "b1:draw"}));

    j.clear();
    a->Ready = false;
    EXPECT_FALSE(root->AllReady());
    EXPECT_EQ(j, (std::vector<std::string>{"root:prepare", "a:prepare"}));
    EXPECT_FALSE(scene.Restore());

    root->SetVisibleTree(false);
    EXPECT_FALSE(b->Visible);
    EXPECT_FALSE(scene.Nodes.Last->Visible);
}
