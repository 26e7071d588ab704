// The scene's ship lists, its per-race letter and AI-unit tables, race relations and script areas.
#include <string>
#include <vector>

#include "../tactical_fixture.h"
#include "tactical/scene/tarea.h"

namespace {

using TacSceneTables = TacticalTest;

// Checks what the scene records about a battle: which list a ship is in, the letters, indices and
// AI-unit numbers it hands out and takes back, how races relate, and what script areas, relative
// points and saved object arguments resolve to. Ships come from NewUShip wrapped by ModelessShip,
// which leaves them in the scene's active list, so a test that needs a parked ship must unlink it
// there before appending it to the other list. List contents are compared by walking from First
// along ListNext, which proves order as well as membership. One test also puts up a fake server
// session and reads the bytes sent to a joining client.
std::vector<TShip*> Order(const ShipList& list)
{
    std::vector<TShip*> ships;
    for (TShip* s = list.First; s; s = s->ListNext)
        ships.push_back(s);
    return ships;
}

TEST_F(TacSceneTables, UnlinkingLeavesShipsOfOtherListsAlone)
{
    TShip* a = ModelessShip(NewUShip(1, 0));
    TShip* b = ModelessShip(NewUShip(1, 0));
    TShip* c = ModelessShip(NewUShip(1, 0));
    Scene->ActiveShips.Unlink(b);
    Scene->ParkedShips.Append(b);
    EXPECT_EQ(Order(Scene->ActiveShips), (std::vector<TShip*>{a, c}));

    // b now sits in the parked list: unlinking it from the active list must not touch either list.
    Scene->ActiveShips.Unlink(b);
    // The second unlink must find that b is not a member. If it lowered the count or patched
    // neighbours through b's links regardless, the active count would fall to 1 or the parked list
    // would lose its first ship.
    EXPECT_EQ(Scene->ActiveShips.Count, 2);
    EXPECT_EQ(Scene->ParkedShips.Count, 1);
    EXPECT_EQ(Scene->ParkedShips.First, b);

    // c is the tail, so Last has to step back to a and a's forward link has to be cleared. c's own
    // back link is cleared too, which lets the delete below leave the count at 1 instead of taking
    // c out twice.
    Scene->ActiveShips.Unlink(c);
    EXPECT_EQ(Scene->ActiveShips.Last, a);
    EXPECT_EQ(a->ListNext, nullptr);
    EXPECT_EQ(c->ListPrev, nullptr);
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
    delete c;  // in no list
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
}

TEST_F(TacSceneTables, LettersRunOutAfter52AndFreedSlotsComeBackFirst)
{
    std::vector<TShip*> ships;
    // The letters are those race 2 uses, though the ships belong to race 0: Letters is indexed by
    // the race that assigns, not by the owner. Values run from 1 to 52, and 0 means the ship has
    // none.
    for (int i = 0; i < 53; ++i) {
        ships.push_back(ModelessShip(NewUShip(1, 0)));
        ships.back()->AssignLetter(2);
    }
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(ships[i]->Letters[2], i + 1);
    EXPECT_EQ(ships[52]->Letters[2], 0) << "the 53rd ship gets no letter";

    // ships[9] held letter 10. With all the others still taken, that is the one free slot, so the
    // ship that went without now gets 10.
    ships[9]->ReleaseLetters();
    EXPECT_EQ(ships[9]->Letters[2], 0);
    ships[52]->AssignLetter(2);
    EXPECT_EQ(ships[52]->Letters[2], 10);
}

TEST_F(TacSceneTables, ReleasingLettersGivesBackEveryRace)
{
    TShip* s = ModelessShip(NewUShip(1, 0));
    // 64 is the highest race number the scene's tables take; the relation and race-AI tests see 65
    // refused.
    for (int race : {0, 3, 64})
        s->AssignLetter(race);
    s->ReleaseLetters();
    for (int race : {0, 3, 64}) {
        EXPECT_EQ(s->Letters[race], 0);
        // s held letter 1 of each of these races. Getting 1 again proves the scene's slot was
        // freed as well as the ship's own field; a slot still taken would give 2.
        EXPECT_EQ(Scene->TakeLetter(race), 1) << "race " << race;
    }
    // A ship of a numbered class without a race takes no letter.
    TShip* raceless = ModelessShip(NewUShip(1, -1));
    raceless->AssignLetter(4);
    EXPECT_EQ(raceless->Letters[4], 0);
}

TEST_F(TacSceneTables, SavedLettersOutsideTheTableAreRefused)
{
    TShip* s = ModelessShip(NewUShip(1, 0));
    struct Case {
        int Letter;
        bool Taken;
    };
    // 1 and 52 are the two ends of the accepted range. Both are restored for race 5 on the same
    // ship with no release between them.
    for (const Case c : {Case{1, true}, Case{52, true}, Case{53, false}, Case{2147483646, false}, Case{-3, false}}) {
        EXPECT_EQ(s->RestoreLetter(5, c.Letter), c.Taken) << c.Letter;
        EXPECT_EQ(s->Letters[5], c.Taken ? c.Letter : s->Letters[5]) << c.Letter;
    }
    // Only the accepted letters ever reached the race's table; releasing frees them without a write
    // outside it.
    s->ReleaseLetters();
    // Since 52 was restored over 1, the sweep over the whole row also shows that the slot of the
    // replaced letter is not left occupied.
    for (int i = 0; i < ShipLetterCount; ++i)
        EXPECT_EQ(Scene->ShipLetters[5][i], 0) << i;
}

TEST_F(TacSceneTables, IndicesCountPerRaceFromOne)
{
    TShip* a = ModelessShip(NewUShip(1, 0));
    TShip* b = ModelessShip(NewUShip(1, 1));
    TShip* c = ModelessShip(NewUShip(1, 0));
    TShip* none = ModelessShip(NewUShip(1, -1));
    // Numbering is separate for each race: a and c share race 0 and get 1 and 2, b starts race 1
    // at 1, and the ship without a race keeps 0.
    for (TShip* s : {a, b, c, none})
        s->AssignIndex();
    EXPECT_EQ(a->Index, 1);
    EXPECT_EQ(b->Index, 1);
    EXPECT_EQ(c->Index, 2);
    EXPECT_EQ(none->Index, 0);
    a->AssignIndex();
    EXPECT_EQ(a->Index, 1) << "a ship keeps its index";
}

TEST_F(TacSceneTables, AIUnitIndicesAreHandedOutFromOne)
{
    // Index 0 is never handed out as a unit, which leaves it free to report that the table is
    // full. Of the three indices given back below, 7 is the one the next call returns.
    for (int i = 1; i < AIUnitCount; ++i)
        EXPECT_EQ(Scene->TakeAIUnitIndex(), i);
    EXPECT_EQ(Scene->TakeAIUnitIndex(), 0);
    Scene->FreeAIUnitIndex(7);
    Scene->FreeAIUnitIndex(0);
    Scene->FreeAIUnitIndex(30);
    EXPECT_EQ(Scene->TakeAIUnitIndex(), 7);
}

TEST_F(TacSceneTables, RelationsNeedTheRaceAIs)
{
    struct Case {
        int RelationA;  // of race 1 toward others, -1 for no AI
        int RelationB;  // of race 2
        bool Enemies, Friends;
    };
    // A 2 on either side makes the pair enemies, even when the other race has no AI or answers 1.
    // Friendship needs a 1 from both sides, so {1, -1} and {1, 3} are neither.
    const Case cases[] = {
        {-1, -1, false, false}, {2, -1, true, false}, {-1, 2, true, false}, {2, 1, true, false},
        {1, -1, false, false},  {1, 1, false, true},  {1, 3, false, false}, {3, 3, false, false},
    };
    for (const Case& c : cases) {
        // The AIs of the previous row must go first, or a row with -1 would still find one. Taking
        // the slot by reference lets the loop null it, so no deleted AI stays reachable from the
        // scene.
        for (TAIRace*& ai : Scene->RaceAI) {
            delete ai;
            ai = nullptr;
        }
        if (c.RelationA >= 0)
            RaceAI(1, c.RelationA);
        if (c.RelationB >= 0)
            RaceAI(2, c.RelationB);
        EXPECT_EQ(Scene->AreEnemies(1, 2), c.Enemies) << c.RelationA << " " << c.RelationB;
        EXPECT_EQ(Scene->AreEnemies(2, 1), c.Enemies) << c.RelationA << " " << c.RelationB;
        EXPECT_EQ(Scene->AreFriends(1, 2), c.Friends) << c.RelationA << " " << c.RelationB;
    }
    EXPECT_FALSE(Scene->AreEnemies(-1, 1));
    EXPECT_FALSE(Scene->AreEnemies(1, 65));
}

TEST_F(TacSceneTables, ShipsWithoutRaceAreNobodysEnemyOrFriend)
{
    // The two sides disagree on purpose: race 0 is friendly and race 1 hostile, and one hostile
    // side is enough for both ships to count as enemies.
    RaceAI(0, RelationFriendly);
    RaceAI(1, RelationHostile);
    TShip* own = ModelessShip(NewUShip(1, 0));
    TShip* hostile = ModelessShip(NewUShip(1, 1));
    TShip* raceless = ModelessShip(NewUShip(1, -1));
    EXPECT_TRUE(own->IsEnemyOf(hostile));
    EXPECT_TRUE(hostile->IsEnemyOf(own));
    for (TShip* other : {own, hostile}) {
        EXPECT_FALSE(raceless->IsEnemyOf(other));
        EXPECT_FALSE(other->IsEnemyOf(raceless));
        EXPECT_FALSE(raceless->IsFriendOf(other));
        EXPECT_FALSE(other->IsFriendOf(raceless));
    }
    // Race 2 sees the raceless ship only through detection and identification: nothing without.
    EXPECT_EQ(raceless->GetRaceFor(0), nullptr);
    EXPECT_EQ(own->GetRaceFor(0), &U->Races[0]);
    EXPECT_EQ(own->GetRaceFor(2), nullptr);
    own->Detected[2] = 1;
    own->Identified[2] = 1;
    EXPECT_EQ(own->GetRaceFor(2), &U->Races[0]);
    // Race 2 has neither detected nor identified this ship, so it gets an opaque neutral colour
    // instead of one that gives its race away.
    float grey[4];
    hostile->GetColorFor(2, grey);
    EXPECT_FLOAT_EQ(grey[0], 0.5f);
    EXPECT_FLOAT_EQ(grey[3], 1.0f);
}

TEST_F(TacSceneTables, AreasAreNamedByIndexAndClearToTheOrigin)
{
    for (int i = 0; i < SceneAreaCount; ++i)
        EXPECT_EQ(std::string(Scene->Area(i)->Name()), std::to_string(i));
    EXPECT_EQ(Scene->Area(20), nullptr);
    EXPECT_EQ(Scene->Area(-1), nullptr);
    TArea* a = Scene->Area(4);
    EXPECT_STREQ(a->TypeName(), "area");
    a->SetPoint(Vec3{1, 2, 3}, 50.0f);
    EXPECT_EQ(a->Position(), (Vec3{1, 2, 3}));
    a->ClearArea();
    EXPECT_EQ(a->Position(), (Vec3{0, 0, 0}));
    // An area that follows a ship loses it when the ship leaves.
    TShip* s = ModelessShip(NewUShip(1, 0));
    a->SetObject(s, 10.0f);
    Scene->ReleaseReferences(s);
    EXPECT_EQ(a->Set, 0);
    EXPECT_EQ(a->Position(), (Vec3{0, 0, 0}));
}

}  // namespace

#include "../fake_session.h"
#include "universe/entities/battle_space.h"

namespace {

TEST_F(TacSceneTables, AJoiningClientGetsTheBattleInOrder)
{
    auto* area = new UEffect();
    area->InitKind();
    area->Category = 2;
    area->Center = {1, 2, 3};
    area->Strength = 0.5f;
    auto* hidden = new UEffect();
    hidden->InitKind();
    hidden->Excluded = 1;
    auto* rock = new UObstacle();
    rock->InitKind();
    rock->Races[7] = 1;
    rock->TargetTypes[29] = 1;
    for (UEntity* e : {static_cast<UEntity*>(area), static_cast<UEntity*>(hidden), static_cast<UEntity*>(rock)})
        e->SetParent(Port, 0);
    Scene->EffectAreas.Add(area);
    Scene->EffectAreas.Add(hidden);
    Scene->Obstacles.Add(rock);
    TShip* parked = ModelessShip(NewUShip(1, 0));
    Scene->ActiveShips.Unlink(parked);
    Scene->ParkedShips.Append(parked);
    TShip* flying = ModelessShip(NewUShip(2, 1));
    TShip* dying = ModelessShip(NewUShip(2, 1));
    // Condition 1 keeps this ship out of what is sent, just as Excluded does for the second
    // effect. That is why 1051 and 1061 each appear once in the expected types although two
    // effects and two unparked ships exist.
    dying->State.Condition = 1;

    Scene->SendStateToClient(5);  // single play: nothing to send
    // Constructing the session is what makes this machine a server; the same call just before it
    // had nobody to send to.
    FakeSession server(true);
    Scene->SendStateToClient(5);
    // The creations in order (a ship in the battle is followed by its full state).
    std::vector<uint16_t> types;
    for (const SentMessage& m : server.Sent) {
        EXPECT_EQ(m.Player, 5u);
        // The full state that follows a ship uses higher type numbers, so this filter keeps the
        // creations alone. Indexing Sent from 0 to 4 below still works because the flying ship's
        // creation is fifth and its state comes after it.
        if (m.Type() <= 1061)
            types.push_back(m.Type());
    }
    EXPECT_EQ(types, (std::vector<uint16_t>{1050, 1051, 1052, 1060, 1061}));
    ASSERT_GE(server.Sent.size(), 5u);
    EXPECT_EQ(server.Sent[0].Bytes.size(), 2u);
    EXPECT_EQ(server.Sent[3].Bytes.size(), 64u) << "a waiting ship has no formation byte";
    ASSERT_EQ(server.Sent[1].Bytes.size(), 36u);
    EXPECT_EQ(server.Sent[1].Bytes[4], 2) << "category";
    ASSERT_EQ(server.Sent[2].Bytes.size(), 115u);
    // The race flags take one byte each from offset 20. 65 races fill bytes 20 to 84, the target
    // types start at 85, and 30 of them end the message at 115, so type 29 is its last byte.
    EXPECT_EQ(server.Sent[2].Bytes[20 + 7], 1) << "race 7 is kept out";
    EXPECT_EQ(server.Sent[2].Bytes[85 + 29], 1) << "target type 29 is kept out";
    // Bytes 2 and 3 carry the low 16 bits of the script id, low byte first, hence the mask on the
    // expected side.
    EXPECT_EQ(server.Sent[3].Bytes[2] | (server.Sent[3].Bytes[3] << 8), parked->ScriptId() & 0xFFFF);
    EXPECT_EQ(server.Sent[4].Bytes[2] | (server.Sent[4].Bytes[3] << 8), flying->ScriptId() & 0xFFFF);
    Scene->EffectAreas.RemoveAll();
    Scene->Obstacles.RemoveAll();
}

}  // namespace

#include <cstdio>

#include "tactical/scene/save_args.h"

namespace {

TEST_F(TacSceneTables, SavedObjectArgumentsMustNameLiveObjectsOfTheirKind)
{
    TShip* ship = ModelessShip(NewUShip(1, 0));
    char shipId[16], areaId[16];
    std::snprintf(shipId, sizeof shipId, "0x%08X", ship->ScriptId());
    std::snprintf(areaId, sizeof areaId, "0x%08X", Scene->Area(2)->Id());
    struct Case {
        std::string Text;
        int Reader;  // 0 object, 1 ship, 2 gate, 3 weapon
        bool Optional;
        std::string Error;  // "" for none
    };
    // Optional excuses "0", the null reference, but not an id that matches no object. The area's
    // id does name a live object, so it gets past the lookup and fails on its kind.
    const Case cases[] = {
        {shipId, 0, false, ""},
        {shipId, 1, false, ""},
        {"0", 0, true, ""},
        {"0", 1, false, "No object"},
        {"0x7FFFFFF0", 0, true, "Object not found"},
        {areaId, 1, false, "Not a ship"},
        {shipId, 2, false, "Not a gate"},
        {shipId, 3, false, "Not a weapon"},
    };
    for (const Case& c : cases) {
        cScriptObject* got = nullptr;
        const std::string report = files_test::InputErrorOf(Chain, "universe\\args.txt", c.Text, [&](InFile& f) {
            switch (c.Reader) {
            case 0: got = ReadObjectArg(f, c.Optional); break;
            case 1: got = ReadShipArg(f, c.Optional); break;
            case 2: ReadGateArg(f, c.Optional); break;
            default: ReadWeaponArg(f, c.Optional); break;
            }
        });
        if (c.Error.empty()) {
            EXPECT_EQ(report, "(no input error)") << c.Text;
            EXPECT_EQ(got, c.Text == "0" ? nullptr : static_cast<cScriptObject*>(ship)) << c.Text;
        } else {
            EXPECT_NE(report.find("Description: " + c.Error), std::string::npos) << c.Text << ": " << report;
        }
    }
}

}  // namespace

namespace {

TEST_F(TacSceneTables, RelativePointsResolveByTheirMode)
{
    TShip* ship = ModelessShip(NewUShip(1, 0));
    // The three transforms are set by hand to disagree, so each mode gives its own answer. For the
    // vector (0, 0, 1), Local scales to (0, 0, 2) and then moves to (100, 0, 2), World gives (0,
    // 50, 1) and WorldPos gives (7, 8, 10).
    ship->Local = MatrixScaling(2) * MatrixTranslation(100, 0, 0);
    ship->World = MatrixTranslation(0, 50, 0);
    ship->WorldPos = {7, 8, 9};
    struct Case {
        cScriptObject* Object;
        int32_t Mode;
        Vec3 Expected;
    };
    TArea* area = Scene->Area(1);
    area->SetPoint({1, 1, 1}, 5);
    const Case cases[] = {
        {nullptr, 2, {0, 0, 1}},  // the vector itself
        {area, 0, {1, 1, 2}},  // an object without a 3-D part: its position plus the vector
        {ship, 2, {100, 0, 2}},  // through the ship's own matrix
        {ship, 3, {0, 50, 1}},  // through its world matrix
        {ship, 0, {7, 8, 10}},  // added to its position
    };
    for (const Case& c : cases) {
        const CamRelPoint p{c.Object, c.Mode, {0, 0, 1}};
        const Vec3 r = p.Resolve();
        EXPECT_NEAR(r.x, c.Expected.x, 1e-4f) << c.Mode;
        EXPECT_NEAR(r.y, c.Expected.y, 1e-4f) << c.Mode;
        EXPECT_NEAR(r.z, c.Expected.z, 1e-4f) << c.Mode;
    }
    const CamRelPoint a{nullptr, 0, {1, 2, 3}};
    // Points count as the same within a small tolerance: a difference of 0.00005 passes and 0.0002
    // does not.
    EXPECT_TRUE(a.SameAs(CamRelPoint{nullptr, 0, {1.00005f, 2, 3}}));
    EXPECT_FALSE(a.SameAs(CamRelPoint{nullptr, 0, {1.0002f, 2, 3}}));
}

TEST_F(TacSceneTables, RaceAIsAreMadeForRacesThatDefineOne)
{
    EXPECT_FALSE(Scene->CreateRaceAI(9)) << "race 9 has no race-AI definition";
    EXPECT_FALSE(Scene->CreateRaceAI(65));
    ASSERT_TRUE(Scene->CreateRaceAI(2));
    TAIRace* ai = Scene->RaceAI[2];
    ASSERT_NE(ai, nullptr);
    // Asking again succeeds without building a second AI, so pointers already held to the first
    // one stay valid.
    EXPECT_TRUE(Scene->CreateRaceAI(2));
    EXPECT_EQ(Scene->RaceAI[2], ai) << "an existing race AI is kept";
    EXPECT_EQ(ai->RelationTo(2), RelationOwn);
    EXPECT_EQ(ai->RelationTo(1), U->GetRelation(2, 1));
    // A ship of a race with an AI definition brings its race AI into the scene when it enters.
    TShip* ship = ModelessShip(NewUShip(1, 3));
    EXPECT_TRUE(ship->EnterRaceAI());
    EXPECT_NE(Scene->RaceAI[3], nullptr);
    TShip* plain = ModelessShip(NewUShip(1, -1));
    EXPECT_TRUE(plain->EnterRaceAI());
    EXPECT_EQ(Scene->RaceAI[0], nullptr) << "a ship without a race brings no race AI";
}

TEST_F(TacSceneTables, RaceStateCountsAndClears)
{
    TShip* a = ModelessShip(NewUShip(1, 2));
    TShip* b = ModelessShip(NewUShip(1, 2));
    TShip* wreck = ModelessShip(NewUShip(1, 2));
    wreck->State.Condition = 2;
    TShip* doomed = ModelessShip(NewUShip(1, 2));
    doomed->MarkedForDeletion = 1;
    // All four ships are enabled, so the condition and the deletion mark are what bring the count
    // down from 4 to 2.
    for (TShip* s : {a, b, wreck, doomed})
        s->SObject::Enabled = true;
    Scene->CountShipsPerRace();
    EXPECT_EQ(Scene->ShipsPerRace[2], 2);

    UShip* navU = NewUShip(0, -1);
    TShip* nav = ModelessShip(navU);
    nav->PlayerDeletable = 1;
    nav->Detected[4] = 1;
    EXPECT_EQ(Scene->CountDetectedShips(4), 1);
    EXPECT_EQ(Scene->CountDetectedShips(5), 0);
    EXPECT_EQ(Scene->CountDetectedShips(-1), 1);

    a->AssignIndex();
    a->CanDetect = 1;
    a->Detected[4] = a->Identified[4] = a->Scanned[4] = 1;
    // Clearing race 4 wipes what that race knows about a, a ship of race 2. Clearing race 2 then
    // resets its numbering: a had taken index 1, so b would get 2 without it.
    Scene->ClearRaceState(4);
    EXPECT_EQ(a->Detected[4] + a->Identified[4] + a->Scanned[4], 0);
    Scene->ClearRaceState(2);
    b->AssignIndex();
    EXPECT_EQ(b->Index, 1) << "the race's numbering starts again";
}

}  // namespace
