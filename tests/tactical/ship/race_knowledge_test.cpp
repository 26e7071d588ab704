// What races know of a ship (fully known, revealed, ghosts), the ship's binding to a network player,
// its replicated forbid flags, the announcement of a set-up ship to clients and its theory points.
#include <cstring>
#include <string>

#include "../fake_session.h"
#include "fleet_fixture.h"
#include "script/text/text_table.h"
#include "tactical/ai/tai_unit.h"
#include "universe/definitions/theory.h"

namespace {

using TacRaceKnowledge = FleetTest;

// Reads two bytes with the low one first, so 0x30, 0x0C gives 0x0C30, which is 3120. There is no
// bounds check: at + 1 must lie inside the buffer, and callers assert the message size beforehand.
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

TEST_F(TacRaceKnowledge, AFullyKnownShipHasNoGhostsAndEveryRaceKnowsItAndItsDevices)
{
    TShip* ship = Ship(2, 1);
    ASSERT_NE(ship, nullptr);
    // The ghosts are made first so that MakeFullyKnown has something to remove. The ship is of
    // race 1, so both belong to foreign races.
    ship->SetRaceGhost(3, true);
    ship->SetRaceGhost(5, true);
    ASSERT_NE(ship->Ghosts[3], nullptr);
    ship->MakeFullyKnown();
    for (int r = 0; r < RaceCount; ++r) {
        EXPECT_EQ(ship->Ghosts[r], nullptr) << r;
        // Four flags of 0 or 1 are added up, so 4 means that the current and the previous state of
        // both detection and scanning are set. With the previous state set as well, nothing looks
        // newly detected.
        EXPECT_EQ(ship->Detected[r] + ship->LastDetected[r] + ship->Scanned[r] + ship->LastScanned[r], 4) << r;
        EXPECT_EQ(ship->Identified[r], 1) << r;
        EXPECT_EQ(ship->SurpriseTime[r], 0.0f) << r;
        // A letter is expected for every race but race 1, the ship's own.
        EXPECT_EQ(ship->Letters[r] != 0, r != 1) << r;
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            EXPECT_EQ(d->Scanned[r], 1) << r;
    }
    EXPECT_EQ(ship->Letters[1], 0) << "the ship's own race gives it no letter";
    EXPECT_EQ(Scene->ActiveShips.Count, 1) << "the ghosts are gone";
}

TEST_F(TacRaceKnowledge, OneGhostPerRaceTakesAndGivesBackTheRacesTargets)
{
    TShip* ship = Ship(1, 1);
    TShip* hunter = Ship(1, 2);
    TShip* bystander = Ship(1, 4);
    ASSERT_TRUE(ship && hunter && bystander);
    // Both ships close on the same target, but a ghost is made only for race 2. The hunter must be
    // redirected to it, while the bystander of race 4 shows that the swap stays within one race.
    for (TShip* s : {hunter, bystander}) {
        s->State.ClosingCount = 1;
        s->State.Closings[0].Mode = 2;
        s->State.Closings[0].Ship = ship;
    }
    ship->SetRaceGhost(2, true);
    TShip* ghost = ship->Ghosts[2];
    ASSERT_NE(ghost, nullptr);
    ship->SetRaceGhost(2, true);
    EXPECT_EQ(ship->Ghosts[2], ghost) << "a second create keeps the one ghost";
    // Three real ships and one ghost; a second ghost would make it five.
    EXPECT_EQ(Scene->ActiveShips.Count, 4);
    EXPECT_EQ(hunter->State.Closings[0].Ship, ghost);
    EXPECT_EQ(bystander->State.Closings[0].Ship, ship) << "other races keep their target";
    EXPECT_EQ(ghost->Detected[2], 1);
    EXPECT_EQ(ghost->Detected[3], 0);
    EXPECT_STREQ(ghost->UShipPtr->Name(), TextTable.Find("taccap_ESL_Unknown")) << "an unidentified ship's ghost";

    // Removing the ghost reverses the swap: orders that pointed at it go back to the real ship, so
    // no pointer to the deleted ghost is left behind.
    ship->SetRaceGhost(2, false);
    EXPECT_EQ(ship->Ghosts[2], nullptr);
    EXPECT_EQ(hunter->State.Closings[0].Ship, ship);
    EXPECT_EQ(Scene->ActiveShips.Count, 3);
    ship->SetRaceGhost(2, false);  // nothing to remove
    EXPECT_EQ(Scene->ActiveShips.Count, 3);

    // A ghost deleted by other means is forgotten by its ship.
    ship->SetRaceGhost(4, true);
    ASSERT_NE(ship->Ghosts[4], nullptr);
    // Here the ghost is deleted directly and not through SetRaceGhost. The ship's slot must still
    // be cleared, or it would keep a pointer to a deleted ship.
    Scene->DeleteShip(ship->Ghosts[4]);
    EXPECT_EQ(ship->Ghosts[4], nullptr);

    // Revealing the ship to a race removes that race's ghost and gives it a letter.
    ship->SetRaceGhost(6, true);
    ship->RevealToRace(6);
    EXPECT_EQ(ship->Ghosts[6], nullptr);
    EXPECT_EQ(ship->Identified[6], 1);
    EXPECT_NE(ship->Letters[6], 0);
}

TEST_F(TacRaceKnowledge, AGhostTakesTheRacesAIOrdersAndGivesThemBack)
{
    TShip* ship = Ship(1, 1);
    TShip* hunter = Ship(1, 2);
    ASSERT_TRUE(ship && hunter);
    RaceAI(2, RelationHostile);
    // The hunter needs an index from the scene and a race AI before Init can give it a unit with a
    // decision maker, whose orders this test follows.
    hunter->AIUnitIndex = Scene->TakeAIUnitIndex();
    auto* unit = new TAIUnit();
    ASSERT_TRUE(unit->Init(Scene->RaceAI[2], hunter));
    ASSERT_TRUE(hunter->AIUnit && hunter->AIUnit->DecisionMaker);
    TAICommand& c = hunter->AIUnit->DecisionMaker->Command;
    // Only the second AwayFrom entry is filled. The first must still be null after the swap, which
    // shows that entries are replaced one by one where they match the ship.
    c.MoveToShip = c.FireTo = c.Guard = c.AwayFrom[1] = ship;
    ship->SetRaceGhost(2, true);
    TShip* ghost = ship->Ghosts[2];
    ASSERT_NE(ghost, nullptr);
    for (TShip* target : {c.MoveToShip, c.FireTo, c.Guard, c.AwayFrom[1]})
        EXPECT_EQ(target, ghost);
    EXPECT_EQ(c.AwayFrom[0], nullptr);
    ship->SetRaceGhost(2, false);
    for (TShip* target : {c.MoveToShip, c.FireTo, c.Guard, c.AwayFrom[1]})
        EXPECT_EQ(target, ship);
}

// A ship out of sight of two races, which keep their markers of it and send their ships against them,
// leaves the battle each way a ship leaves: deleted at once (a script), swept by the scene's frame once
// marked (jumped out through a gate, destroyed once its explosion ended), or parked (gone to wait out of
// the battle). Its markers go with it, and no ship of those races is left closing on a marker or the
// ship, or moving to, firing at or guarding a marker.
TEST_F(TacRaceKnowledge, AShipThatLeavesTheBattleTakesTheRacesMarkersOfItAlong)
{
    RaceAI(2, RelationHostile);
    RaceAI(3, RelationHostile);
    // One row for each way out. The parked flag says whether the ship object still exists
    // afterwards, and so whether the checks may look at it.
    struct Way {
        const char* what;
        void (*leave)(TScene&, TShip*);
        bool parked;
    };
    const Way ways[] = {
        {"deleted", [](TScene& scene, TShip* s) { scene.DeleteShip(s); }, false},
        {"swept by the frame",
         [](TScene& scene, TShip* s) {
             // Marking alone removes nothing; the ship goes when the scene's next update sweeps
             // it.
             s->DelEvent = 1;
             s->MarkedForDeletion = 1;
             scene.Update(0.05f);
         },
         false},
        {"parked", [](TScene& scene, TShip* s) { scene.DestroyShip(s); }, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TShip* ship = Ship(1, 1);
        TShip* hunter = Ship(1, 2);
        TShip* other = Ship(1, 3);
        ASSERT_TRUE(ship && hunter && other);
        // Only the hunter gets an AI unit. The ship of race 3 has nothing but its closing rule, so
        // the cleanup is tested with and without AI orders.
        hunter->AIUnitIndex = Scene->TakeAIUnitIndex();
        auto* unit = new TAIUnit();
        ASSERT_TRUE(unit->Init(Scene->RaceAI[2], hunter));
        TAICommand& c = hunter->AIUnit->DecisionMaker->Command;
        c.MoveToShip = c.FireTo = c.Guard = ship;
        for (TShip* s : {hunter, other}) {
            s->State.ClosingCount = 1;
            s->State.Closings[0] = ClosingRule{};
            s->State.Closings[0].Mode = 2;
            s->State.Closings[0].Ship = ship;
        }
        ship->SetRaceGhost(2, true);
        ship->SetRaceGhost(3, true);
        // The markers' addresses are saved now because the ship may be gone after the next step.
        // From then on they are only compared and never followed.
        const TShip* markers[] = {ship->Ghosts[2], ship->Ghosts[3]};
        ASSERT_TRUE(markers[0] && markers[1]);
        ASSERT_EQ(hunter->State.Closings[0].Ship, markers[0]) << "the race closes on its marker";
        ASSERT_EQ(c.MoveToShip, markers[0]);

        way.leave(*Scene, ship);
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            for (const TShip* m : markers)
                EXPECT_NE(s, m) << "a marker stays in the battle";
        // What remains are the hunter and the other ship; the ship and both its markers have left
        // the active list.
        EXPECT_EQ(Scene->ActiveShips.Count, 2);
        // Only a parked ship may still be read here. In the other two cases the pointer refers to
        // a deleted object.
        if (way.parked) {
            EXPECT_TRUE(Scene->ParkedShips.Contains(ship));
            for (int r = 0; r < RaceCount; ++r)
                EXPECT_EQ(ship->Ghosts[r], nullptr) << r;
        }
        // Unlike a plain ghost removal, which hands the target back to the real ship, leaving the
        // battle must end with no target at all, even when the ship is only parked.
        for (TShip* s : {hunter, other})
            for (int32_t i = 0; i < s->State.ClosingCount && i < MaxClosingRules; ++i)
                EXPECT_EQ(s->State.Closings[i].Ship, nullptr) << s->Name() << " closes on what left";
        // (The AI's orders on a parked ship are the AI's own business: they aim at no marker.)
        for (const TShip* target : {c.MoveToShip, c.FireTo, c.Guard}) {
            EXPECT_TRUE(target != markers[0] && target != markers[1]) << "the hunter's AI aims at a marker";
            if (!way.parked) {
                EXPECT_EQ(target, nullptr) << "the hunter's AI still aims at what left";
            }
        }
        // The next row expects exactly two active ships, so this row's ships are removed,
        // including the parked one, which is in another list.
        Scene->DeleteShip(hunter);
        Scene->DeleteShip(other);
        if (way.parked)
            Scene->DeleteShip(ship);
    }
}

TEST_F(TacRaceKnowledge, AShipKeepsItsLetterTakenWhenItsGhostGoes)
{
    TShip* ship = Ship(1, 1);
    ASSERT_NE(ship, nullptr);
    ship->RevealToRace(2);
    // Letters count from 1, and 0 means none. The scene's table is indexed from 0, so letter 1 is
    // found in slot 0, hence the letter - 1 below.
    const int32_t letter = ship->Letters[2];
    ASSERT_GE(letter, 1);
    ship->SetRaceGhost(2, true);
    ASSERT_NE(ship->Ghosts[2], nullptr);
    EXPECT_EQ(ship->Ghosts[2]->Letters[2], letter) << "the ghost shows the ship's letter";
    // The ghost carries the same letter as its ship. If deleting it freed the letter, the race
    // could give that letter to another ship while this one still uses it.
    ship->SetRaceGhost(2, false);
    EXPECT_EQ(ship->Letters[2], letter);
    EXPECT_EQ(Scene->ShipLetters[2][letter - 1], 1) << "the race's letter stays taken by the ship";
}

TEST_F(TacRaceKnowledge, BindingAPlayerFollowsItsTeam)
{
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    FakePlayer none;
    EXPECT_FALSE(ship->BindPlayer(FakeSession::Record(none))) << "only in a network game";
    FakeSession session(true);
    // The values are, in order, the identifier, the team, the player index, the race slot and the
    // permission for the command panel. The index 3 is what the ship takes over as NetPlayerIndex.
    FakePlayer player{7, 2, 3, 1, false};
    EXPECT_TRUE(ship->BindPlayer(FakeSession::Record(player)));
    EXPECT_EQ(ship->NetPlayerIndex, 3);
    EXPECT_EQ(ship->GUIPanelMode, 1) << "the team forbids the command panel";
    EXPECT_EQ(ship->LocalPlayerShip, 0);
    session.LocalId = 7;
    player.CommandPanel = true;
    // Binding the same player again must refresh what the ship derives from it: the panel mode
    // goes from 1 to 0 with the permission, and the ship becomes the local player's now that
    // LocalId matches.
    EXPECT_FALSE(ship->BindPlayer(FakeSession::Record(player)));
    EXPECT_EQ(ship->GUIPanelMode, 0);
    EXPECT_EQ(ship->LocalPlayerShip, 1);
    FakePlayer teamless{8, 0, 4, 2, true};
    // A player without a team does not leave the earlier binding in place. The player, the team
    // and the index are all reset, the index to -1.
    EXPECT_FALSE(ship->BindPlayer(FakeSession::Record(teamless)));
    EXPECT_EQ(ship->NetPlayer, nullptr);
    EXPECT_EQ(ship->NetTeam, nullptr);
    EXPECT_EQ(ship->NetPlayerIndex, -1);
}

TEST_F(TacRaceKnowledge, ForbidFlagsAreRequestedByClientsAndBroadcastByServers)
{
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    {
        FakeSession client(false);
        ship->SetForbidFlag(1, true, true);
        EXPECT_EQ(ship->Forbid[1], 0) << "a client's request changes nothing yet";
        ASSERT_EQ(client.Sent.size(), 1u);
        EXPECT_EQ(client.Sent[0].Player, ToServer);
        // The message is six bytes: type 3120 with the low byte first (0x30, 0x0C), the low 16
        // bits of the ship's script identifier in the same order, the flag's index and its new
        // value.
        EXPECT_EQ(client.Sent[0].Bytes, (std::vector<uint8_t>{0x30, 0x0C, uint8_t(ship->ScriptId() & 0xFF),
                                                              uint8_t((ship->ScriptId() >> 8) & 0xFF), 1, 1}));
    }
    FakeSession server(true);
    // A server applies the flag at once and broadcasts it. The second identical call finds the
    // value already set, so the count of messages stays at 1.
    ship->SetForbidFlag(1, true, false);
    EXPECT_EQ(ship->Forbid[1], 1);
    ASSERT_EQ(server.OfType(3120).size(), 1u);
    ship->SetForbidFlag(1, true, false);
    EXPECT_EQ(server.OfType(3120).size(), 1u) << "an unchanged value sends nothing";
}

TEST_F(TacRaceKnowledge, SetUpShipsAreAnnouncedOnlyByServers)
{
    TShip* lancer = Ship(1, 3);
    ASSERT_NE(lancer, nullptr);
    // No session exists yet, so there is no message list to check; the call only has to return
    // without one.
    lancer->SendCreated(0, -1);  // single play
    {
        FakeSession client(false);
        lancer->SendCreated(0, -1);
        EXPECT_TRUE(client.Sent.empty());
    }
    FakeSession server(true);
    lancer->SendCreated(9, -1);
    auto created = server.OfType(1061);
    ASSERT_EQ(created.size(), 1u);
    const std::vector<uint8_t>& b = created[0].Bytes;
    // The size is asserted before any byte is read. The name starts at byte 13 and the index is in
    // byte 64, which leaves 51 bytes for the name: 50 characters and the closing zero.
    ASSERT_EQ(b.size(), 65u);
    EXPECT_EQ(created[0].Player, 9u);
    EXPECT_EQ(U16At(b, 2), uint16_t(lancer->ScriptId()));
    EXPECT_EQ(b[8], 3) << "race";
    EXPECT_EQ(U16At(b, 9), 1) << "class";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[13])), lancer->UShipPtr->Name());
    EXPECT_EQ(b[64], uint8_t(lancer->Index));

    const float colour[4] = {1, 1, 1, 1};
    // Slot is the race expected in byte 83, or 255 when no single race is named. Index is not a
    // sent value: 0xFF tells the loop to expect the marker's letter for that race, while 0 expects
    // no letter. So {9} expects race 9 and its letter, and the empty list expects 255 and 0.
    struct Case {
        std::vector<int> Detecting;
        uint8_t Slot, Index;
    };
    const Case cases[] = {{{0, 1}, 255, 0}, {{1, 7}, 1, 0xFF}, {{}, 255, 0}, {{9}, 9, 0xFF}};
    for (const Case& c : cases) {
        TShip* marker = Scene->SpawnShip("Mark", {1, 2, 3}, colour, 5, 0, 1, false);
        ASSERT_NE(marker, nullptr);
        // Any detection set by the spawn is wiped, so that only the races listed in the case
        // count.
        std::memset(marker->Detected, 0, sizeof marker->Detected);
        for (int r : c.Detecting) {
            marker->Detected[r] = 1;
            marker->AssignLetter(r);
        }
        // Messages sent up to this point are dropped, so the single announcement found below comes
        // from this SendCreated call.
        server.Sent.clear();
        marker->SendCreated(0, -1);
        auto spawn = server.OfType(3002);
        ASSERT_EQ(spawn.size(), 1u);
        const std::vector<uint8_t>& m = spawn[0].Bytes;
        ASSERT_EQ(m.size(), 86u);
        EXPECT_EQ(m[83], c.Slot);
        const uint8_t letter = c.Index == 0xFF ? uint8_t(marker->Letters[c.Slot]) : 0;
        EXPECT_EQ(m[84], letter);
        EXPECT_EQ(m[85], 1) << "the player may delete it";
    }
}

// The result is the smallest of three limits: the ship's own points, the category's maximum, and
// what is left of the theory, Point minus Scanned. With 20, 50 and 100 - 95 it is 5; with 20, 10
// and 100 - 0 it is 10. A theory scanned to the full yields 0.
TEST_F(TacRaceKnowledge, TheoryPointsAreBoundedByTheCategoryAndTheTheory)
{
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->UShipPtr->TechCat, nullptr);
    // Taken by reference, because the cases must change the category and theory that the ship
    // itself looks up.
    TechCategory& cat = *ship->UShipPtr->TechCat;
    UTheory* theory = U->Theory(cat.Theory);
    ASSERT_NE(theory, nullptr);
    struct Case {
        uint32_t ShipPoints;
        int32_t MaxPoints, TheoryMax, Scanned, Expected;
    };
    const Case cases[] = {
        {20, 50, 100, 0, 20}, {20, 10, 100, 0, 10}, {20, 50, 100, 95, 5}, {20, 50, 100, 100, 0}, {0, 50, 100, 0, 0},
    };
    for (const Case& c : cases) {
        ship->UShipPtr->TechPoints = c.ShipPoints;
        cat.MaxPoints = c.MaxPoints;
        theory->Point = c.TheoryMax;
        theory->Scanned = c.Scanned;
        EXPECT_EQ(ship->GetAvailableTheoryPoints(), c.Expected)
            << c.ShipPoints << " " << c.MaxPoints << " " << c.Scanned;
    }
    // Without a category there is no theory to look up, and the method must return 0 without
    // following the null pointer.
    ship->UShipPtr->TechCat = nullptr;
    EXPECT_EQ(ship->GetAvailableTheoryPoints(), 0);
}

}  // namespace
