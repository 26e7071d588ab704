// Universe entities: the tree and its searches, kind tests, the script operations, selections for
// scripts, and the keyword block written and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "script/core/expr_node.h"
#include "script/core/vobject.h"
#include "universe/entities/entity.h"
#include "universe/entities/gate.h"
#include "universe/universe_fixture.h"

namespace {

// An entity with a name, placed under a parent.
UEntity* Make(const char* name, UEntity* parent = nullptr, uint32_t index = 0)
{
    // The entity is handed out as a bare pointer. Under a parent it is freed with that parent's
    // tree; one made without a parent must be attached later or deleted by the test, as nothing
    // else here frees it. In that case the index argument is not used.
    auto* e = new UEntity();
    e->InitKind();
    e->EntityName.SetKey(name);
    if (parent)
        e->SetParent(parent, index);
    return e;
}

// Joins the names in list order with single spaces, so one string comparison checks both contents
// and order. An empty list gives an empty string.
std::string Names(const EntityList& list)
{
    std::string s;
    for (UEntity* e : list)
        s += std::string(s.empty() ? "" : " ") + e->EntityName.Key;
    return s;
}

// Records the order of its updates.
struct Recorder : UEntity {
    // The log is borrowed, not owned: the string must outlive the recorder, and several recorders
    // may share it so that their updates form one sequence.
    explicit Recorder(std::string* log) : Log(log) { }
    void Update() override { *Log += EntityName.Key; }
    std::string* Log;
};

}  // namespace

// Gives each test the same small tree, kept apart from the universe's own. Tests that need a
// search through the universe hang Root under U and detach it before they end. The pointers are
// plain views into the tree, so a test that deletes an entity must not use its pointer, or those
// of its descendants, afterwards.
class Entities : public UniverseTest {
protected:
    Entities()
    {
        TheUniverse = U.get();
        // root: a (b (c), d), e
        Root = Make("root");
        // Creation order fixes sibling order, because a new child goes last: a stands before e,
        // and b before d. All have index 0, which does not affect this order.
        A = Make("a", Root);
        B = Make("b", A);
        // The entity called c in the sketch above bears the name "Target", in mixed case, so the
        // name searches can show that they ignore case.
        C = Make("Target", B);
        D = Make("d", A);
        E = Make("e", Root);
    }
    ~Entities() override
    {
        // Frees whatever still hangs under Root; entities a test has deleted have already left the
        // tree and are not freed twice. U belongs to the base class and still exists here, so the
        // global is cleared only after the entities are gone.
        delete Root;
        TheUniverse = nullptr;
    }
    UEntity *Root, *A, *B, *C, *D, *E;
};

TEST_F(Entities, SearchesWalkTheTreeInPreOrder)
{
    EntityList all;
    Root->CollectDescendants(all);
    EXPECT_EQ(Names(all), "a b Target d e");
    EXPECT_EQ(Root->FindObjectByName("TARGET"), C);  // any case
    EXPECT_EQ(C->FindObjectByName("Target"), nullptr);  // never the entity itself
    EXPECT_EQ(Root->FindObjectByName(""), nullptr);
    UEntity* unnamed = Make("", E);
    EXPECT_EQ(Root->FindObjectByName(""), nullptr) << "even with an unnamed entity in the tree";
    EXPECT_EQ(Root->FindDescendantByKindCode(KindEntity), A);
    EXPECT_EQ(C->FindAncestorByKindCode(KindEntity), B);  // never the entity itself
    // Root has no parent at this point, so there is no ancestor to find.
    EXPECT_EQ(Root->FindAncestorOfKind(KindEntity), nullptr);
    EXPECT_TRUE(C->HasAncestor(Root));
    EXPECT_FALSE(C->HasAncestor(C));
    EXPECT_FALSE(A->HasAncestor(B));
    EntityList children;
    // Takes direct children only: Target, a child of b, stays out.
    A->CollectChildrenOfKind(KindEntity, children);
    EXPECT_EQ(Names(children), "b d");
    children.clear();
    // The list form gathers the children of each listed entity in turn: b and d from A, then
    // Target from B. B being both a listed parent and a result causes no repeat.
    CollectChildrenOfKind(EntityList{A, B}, KindEntity, children);
    EXPECT_EQ(Names(children), "b d Target");
    // The universe's walk over its whole tree: a kind test, not a kind code.
    Root->SetParent(U.get(), 0);
    // A race entity is also an entity, so it must turn up in both walks below, whereas the other
    // entities appear only in the second.
    auto* owned = new URaceEntity();
    owned->InitKind();
    owned->SetParent(D, 0);
    EntityList found;
    Universe::ForEachObject(U.get(), KindRaceEntity, found);
    EXPECT_EQ(found, EntityList{owned});
    found.clear();
    Universe::ForEachObject(U.get(), KindEntity, found);
    // The eight are root, a, b, Target, d, e, the unnamed one and owned. The universe itself
    // passes the kind test too, but the walk leaves out its starting point.
    EXPECT_EQ(found.size(), 8u);
    EXPECT_EQ(U->FindObjectByName("target"), C);
    delete owned;
    Root->SetParent(nullptr, 0);
    EXPECT_EQ(A->FindInChildren(NameIs, "D", false), D);
    EXPECT_EQ(A->FindInChildren(NameIs, "Target", false), nullptr);  // a grandchild
    delete unnamed;
}

TEST_F(Entities, SetParentMovesAndDeletingRemovesTheSubtree)
{
    // From here until it is attached to Root again, B and its child Target belong to no tree, so
    // the fixture would not free them if the test stopped in between.
    B->SetParent(nullptr, 7);
    EXPECT_EQ(B->Parent(), nullptr);
    EXPECT_EQ(A->ChildCount(), 1);
    EXPECT_EQ(A->FirstChild(), D);
    B->Index = 3;
    B->SetParent(nullptr, 7);
    EXPECT_EQ(B->Index, 3u);  // detaching keeps the index
    B->SetParent(Root, 7);
    EXPECT_EQ(B->Index, 7u);
    EntityList all;
    Root->CollectDescendants(all);
    EXPECT_EQ(Names(all), "a d e b Target");  // appended as the last child, with its subtree
    // E stands between a and b among Root's children, so this removes a middle link of the sibling
    // chain.
    delete E;
    all.clear();
    Root->CollectDescendants(all);
    EXPECT_EQ(Names(all), "a d b Target");
    EXPECT_EQ(A->NextSibling(), B);  // the former siblings stay linked in order
    EXPECT_EQ(Root->ChildCount(), 2);
    // Takes d along. B survives because it was moved out from under A earlier.
    delete A;
    EXPECT_EQ(Root->FirstChild(), B);
    EXPECT_EQ(Root->ChildCount(), 1);
}

TEST_F(Entities, UpdateTreeVisitsEachEntityOnce)
{
    std::string log;
    auto* top = new Recorder(&log);
    top->EntityName.SetKey("1");
    for (const char* n : {"2", "3"}) {
        auto* child = new Recorder(&log);
        child->EntityName.SetKey(n);
        child->SetParent(top, 0);
    }
    auto* grandchild = new Recorder(&log);
    grandchild->EntityName.SetKey("4");
    grandchild->SetParent(top->FirstChild(), 0);
    top->UpdateTree();
    // Entity 4 is a child of 2, so it is updated before 3: a parent comes first, then each child
    // with its whole subtree. Going level by level would give "1234".
    EXPECT_EQ(log, "1243");
    // This tree was never placed under Root, so the fixture does not free it.
    delete top;
}

TEST_F(Entities, KindTestsFollowTheClasses)
{
    URaceEntity owned;
    owned.InitKind();
    EXPECT_EQ(owned.Kind, KindRaceEntity);
    EXPECT_TRUE(owned.IsKind(KindRaceEntity));
    EXPECT_TRUE(owned.IsKind(KindEntity));
    // A kind test accepts the entity's own class and its bases. The race entity and the universe
    // both derive from the entity, but neither counts as the other.
    EXPECT_FALSE(owned.IsKind(KindUniverse));
    EXPECT_TRUE(A->IsKind(KindEntity));
    EXPECT_FALSE(A->IsKind(KindRaceEntity));
    EXPECT_EQ(U->Kind, KindUniverse);
    EXPECT_TRUE(U->IsKind(KindUniverse));
    EXPECT_TRUE(U->IsKind(KindEntity));
    EXPECT_STREQ(U->TypeName(), "entity");
    EXPECT_TRUE(U->InitKind());
    EXPECT_EQ(U->Kind, KindUniverse) << "reading into the root keeps its kind";
    // FromSystem follows the universe's flag while star-system files are read.
    U->ReadingSystems = true;
    UEntity fromFile;
    fromFile.InitKind();
    EXPECT_EQ(fromFile.FromSystem, 1);
    U->ReadingSystems = false;
}

TEST_F(Entities, ScriptsSeeKindParentAndName)
{
    float value = -1;
    // The return value is false even though the variable is known and written, so it does not tell
    // whether the name was found; the result is in value.
    EXPECT_FALSE(C->GetVar("UTYPE", value));
    EXPECT_EQ(value, 1.0f);
    C->GetVar("parent", value);
    // Objects reach scripts as a float made from their ID, and 0 stands for no object, as the
    // parent of Root shows below.
    EXPECT_EQ(value, cScriptObject::IdValue(B));
    Root->GetVar("parent", value);
    EXPECT_EQ(value, 0.0f);
    C->GetVar("name", value);
    // The name arrives as the ID of a string object, so the float is turned back into an ID,
    // looked up and cast. The check for null must come before the static_cast that reads its text.
    VObject* text = cScriptObject::Cast(cScriptObject::FromValue(value), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(static_cast<VString*>(text)->Value, "Target");
    value = 42;
    C->GetVar("speed", value);
    EXPECT_EQ(value, 42.0f);  // unknown names leave the value alone

    C->SetVar("name", cScriptObject::IdValue(new VString("Renamed")));
    EXPECT_EQ(C->EntityName.Key, "Renamed");
    C->SetVar("name", 5.0f);  // not a string value: nothing
    C->SetVar("colour", cScriptObject::IdValue(new VString("x")));
    EXPECT_EQ(C->EntityName.Key, "Renamed");
    // The strings created above, by the test and for the "name" variable, are not deleted one by
    // one; this drops them together, after their last use.
    VObject::DeleteAll();
}

TEST_F(Entities, SelectionsTakeEveryMatchUpToTheirCapacity)
{
    for (int i = 0; i < 300; ++i)
        Make("many", E);
    cExprNode* yes = MakeNumberNode(1.0f, 0);
    cExprNode* no = MakeNumberNode(0.0f, 0);
    cSelection selection;
    // Root has 305 descendants, 300 new ones and the five of the fixture, but a cSelection holds
    // 256. The result is the number stored, not the number that matched.
    EXPECT_EQ(Root->SelectIds(selection, yes, nullptr), 256);
    // The first item is A, so Root does not select itself. Its weight is the value the expression
    // gave.
    EXPECT_EQ(selection.items[0].id, A->Id());
    EXPECT_EQ(selection.items[0].weight, 1.0f);
    EntityList list;
    // An entity list has no such limit, so all 305 come back.
    EXPECT_EQ(Root->SelectObjects(list, yes, nullptr), 305);
    list.clear();
    EXPECT_EQ(Root->SelectObjects(list, no, nullptr), 0);
    DestroyTree(yes);
    DestroyTree(no);
}

namespace {

// The entity's block as written at one tab of indentation.
std::string BlockOf(UEntity& entity, const std::filesystem::path& path)
{
    // These checks are EXPECT and not ASSERT because a fatal assertion can only be used in a
    // function that returns void.
    OutFile out;
    EXPECT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
    entity.Write(out, 1);
    // The file has to be closed before it is read back, so that buffered text has reached the
    // disk. Reading in binary mode keeps each \r\n as written, which the tests compare.
    EXPECT_TRUE(out.Close());
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Reads every keyword of the text into the entity; the input error's report, or "(no input error)".
std::string ReadBlock(files_test::LooseChain& chain, UEntity& entity, const std::string& text)
{
    return files_test::InputErrorOf(chain, "entity.txt", text, [&](InFile& f) {
        char word[64];
        // An empty identifier marks the end of the text and stops the loop. The assertion leaves
        // just the lambda, so an unknown keyword ends the reading but not the calling test.
        while (f.ReadIdent(word, sizeof word, nullptr, true)[0])
            ASSERT_TRUE(entity.Read(f, word)) << word;
    });
}

}  // namespace

TEST_F(Entities, KeywordBlockRoundTrips)
{
    // Theory 5 and race 2 have to be defined first, since the block refers to them and reading
    // accepts only defined ones.
    ASSERT_EQ(Load("THEORY 5 Point 10 THEORY RACE 2 Name \"Korr\" END"), "");
    auto original = std::make_unique<URaceEntity>();
    original->InitKind();
    original->EntityName.SetKey("Outpost 9");
    original->Index = 4;
    original->FromMission = 1;
    original->TechCat = &U->TechCategories[199];
    original->TechPoints = 30;
    original->TechPointsScanned = 12;
    original->Secret = &U->Theories[5];
    original->Race = &U->Races[2];
    const uint32_t id = original->Id();
    ASSERT_NE(id, 0u);

    const std::string block = BlockOf(*original, Chain.Dir / "entity.txt");
    EXPECT_NE(block.find("\n\tVARS\r\n"), std::string::npos) << block;
    // A category is written as its position in the table followed by the points, while a race with
    // a name is written as the constant #Korr, which reads back as race 2.
    EXPECT_NE(block.find("\tName \"Outpost 9\"\r\n\tIndex 4\r\n\tFromMission\r\n\tTechCat 199 30\r\n"
                         "\tTechPointsScanned 12\r\n\tSecret 5\r\n\tRace #Korr\r\n"),
              std::string::npos)
        << block;

    // As when a saved game is read: the old object is gone and the new one takes its script ID.
    original.reset();
    cScriptObject::SetLoading(true);
    URaceEntity copy;
    cScriptObject::SetLoading(false);
    copy.InitKind();
    EXPECT_EQ(ReadBlock(Chain, copy, block), "(no input error)");
    EXPECT_EQ(copy.Id(), id);
    EXPECT_EQ(cScriptObject::FromId(id), &copy);
    EXPECT_EQ(copy.EntityName.Key, "Outpost 9");
    EXPECT_EQ(copy.Index, 4u);
    EXPECT_EQ(copy.FromMission, 1);
    EXPECT_EQ(copy.FromSystem, 0);
    EXPECT_EQ(copy.TechCat, &U->TechCategories[199]);
    EXPECT_EQ(copy.TechPoints, 30u);
    EXPECT_EQ(copy.TechPointsScanned, 12u);
    EXPECT_EQ(copy.Secret, &U->Theories[5]);
    EXPECT_EQ(copy.RaceId(), 2);
}

TEST_F(Entities, RaceWithoutANameIsWrittenByNumber)
{
    // A race defined without a name has no named constant: its number must read back instead.
    ASSERT_EQ(Load("RACE 6 END"), "");
    URaceEntity original;
    original.InitKind();
    original.SetRace(6);
    const std::string block = BlockOf(original, Chain.Dir / "race.txt");
    EXPECT_NE(block.find("\tRace 6\r\n"), std::string::npos) << block;
    URaceEntity copy;
    copy.InitKind();
    // Reading starts at the Race line and so skips the VARS part. The original is still alive
    // here, and the copy must not be given its script ID.
    const size_t race = block.find("Race");
    EXPECT_EQ(ReadBlock(Chain, copy, block.substr(race)), "(no input error)");
    EXPECT_EQ(copy.RaceId(), 6);
}

TEST_F(Entities, BlockOmitsWhatIsNotSet)
{
    UEntity plain;
    plain.InitKind();
    plain.EntityName.SetKey("Quiet");
    const auto path = Chain.Dir / "plain.txt";
    OutFile out;
    ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
    plain.Write(out, 0);
    ASSERT_TRUE(out.Close());
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_NE(text.str().find("VARS"), std::string::npos);
    EXPECT_NE(text.str().find("Name \"Quiet\""), std::string::npos);
    // "From" covers both FromMission and FromSystem.
    for (const char* absent : {"Index", "TechPointsScanned", "TechCat", "Secret", "From"})
        EXPECT_EQ(text.str().find(absent), std::string::npos) << absent;
}

TEST_F(Entities, BadKeywordLinesAreInputErrors)
{
    ASSERT_EQ(Load("THEORY 5 THEORY RACE 2 END"), "");
    U->SetParent(nullptr, 0);
    // "Parent" looks its target up by name in the universe's tree, so the fixture's entities have
    // to hang there for "b" and "d" to be found.
    Root->SetParent(U.get(), 0);
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases sit on the edges: categories run from 1 to 199, so 0 and 200 fail. Theory 6 and
    // race 3 fail because Load defined just theory 5 and race 2.
    const Case cases[] = {
        {"TechCat 0 5", "Invalid tech category"},
        {"TechCat 200 5", "Invalid tech category"},
        {"TechCat 199 5", "(no input error)"},
        {"Secret 6", "Invalid theory ID"},
        {"Secret 200", "Invalid theory ID"},
        {"Secret 5", "(no input error)"},
        {"Race 3", "Invalid race"},
        {"Race 65", "Invalid race"},
        {"Race 2", "(no input error)"},
        {"Parent \"nowhere\"", "Object not found"},
        {"Parent \"b\"", "(no input error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh entity for each case keeps them independent. After the "b" case it is a child of
        // B, and its destructor takes it out of the tree at the end of the pass, before the
        // fixture deletes B.
        URaceEntity entity;
        entity.InitKind();
        const std::string report = files_test::InputErrorOf(Chain, "line.txt", c.text, [&](InFile& f) {
            char word[64];
            f.ReadIdent(word, sizeof word);
            EXPECT_TRUE(entity.Read(f, word));
        });
        const size_t at = report.find("Description: ");
        // The marker "Description: " is 13 characters long, so the text after it is the bare
        // message. Without a marker the whole report is compared, which is how "(no input error)"
        // matches.
        EXPECT_EQ(at == std::string::npos ? report : report.substr(at + 13), c.error);
    }
    // "Parent" attaches with index 0 whatever Index said, and refuses the entity's own subtree.
    UEntity* moved = Make("moved");
    moved->Index = 9;
    EXPECT_EQ(files_test::InputErrorOf(Chain, "p.txt", "Parent \"d\"",
                                       [&](InFile& f) {
                                           char word[64];
                                           f.ReadIdent(word, sizeof word);
                                           moved->Read(f, word);
                                       }),
              "(no input error)");
    EXPECT_EQ(moved->Parent(), D);
    EXPECT_EQ(moved->Index, 0u);
    // Target lies below A by way of B, so accepting it would close the tree into a ring. The
    // refusal must also leave A where it was, under Root.
    const std::string loop = files_test::InputErrorOf(Chain, "q.txt", "Parent \"Target\"", [&](InFile& f) {
        char word[64];
        f.ReadIdent(word, sizeof word);
        A->Read(f, word);
    });
    EXPECT_NE(loop.find("Invalid parent"), std::string::npos);
    EXPECT_EQ(A->Parent(), Root);
    Root->SetParent(nullptr, 0);
}

TEST_F(Entities, RaceSetterAcceptsOnlyDefinedRaces)
{
    ASSERT_EQ(Load("RACE 2 END"), "");
    URaceEntity entity;
    entity.SetRace(2);
    EXPECT_EQ(entity.RaceId(), 2);
    entity.SetRace(40);  // not defined: ignored
    EXPECT_EQ(entity.RaceId(), 2);
    entity.SetRace(900);
    EXPECT_EQ(entity.RaceId(), 2);
    // Unlike the other unusable numbers, -1 is accepted: it takes the race away.
    entity.SetRace(-1);
    EXPECT_EQ(entity.RaceId(), -1);
}

// The universe draws from the game's one random sequence: from the same seed a new gate stands at the
// same place, whatever else drew numbers in between.
TEST(UniverseRandom, NewGatesStandWhereTheSeedPutsThem)
{
    // The gate lives only inside the lambda, so its position is returned by value. Each call uses
    // up numbers from the random sequence, which is why the seed is set again before the second
    // call.
    auto place = [] {
        UGate gate;
        gate.InitKind();
        return gate.PosInScene;
    };
    SeedRandom(1234);
    const Vec3 first = place();
    std::srand(99);
    for (int i = 0; i < 5; ++i)
        std::rand();
    SeedRandom(1234);
    const Vec3 again = place();
    // Exact equality is right here, as the same draws go through the same arithmetic.
    EXPECT_EQ(first, again);
    const float distance = Vec3Length(first);
    EXPECT_GE(distance, 1500.0f);
    EXPECT_LE(distance, 2000.0f);
}
