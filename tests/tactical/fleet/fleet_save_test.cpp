// Groups and formations in the battle's save section: a section written with a group and a formation
// and read into a fresh scene for the same universe ships gives them back and writes the same text.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tactical/fleet/formation_fixture.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/scene_section.h"

namespace {

// Carries two tactical ships through the save text by way of the universe ships they stand for,
// which outlive each scene. The test fills one scene and writes it, rebuilds ships from the same
// universe ships in a second scene and reads the text there, then feeds a third scene a doubled
// group block. Read returns the error text, empty on success.
class TacFleetSave : public FormationTest {
protected:
    std::string Written(TScene& scene) { return scene_section::Written(scene, Chain.Dir / "section.txt"); }
    std::string Read(TScene& scene, const std::string& text) { return scene_section::Read(scene, text); }
};

TEST_F(TacFleetSave, GroupsAndFormationsComeBackWithTheBattle)
{
    UShip* ua = NewUShip(1, 0, true);
    UShip* ub = NewUShip(1, 0, true);
    TShip* a = ModelessShip(ua);
    TShip* b = ModelessShip(ub);
    TGroup* group = Scene->CreateGroup(0, 3);
    group->AddShip(a);
    group->AddShip(b);
    auto* f = new TFormation();
    ASSERT_TRUE(f->Attach(Scene.get()));
    // Joined in the opposite order to the group, so the later FirstShip and LastShip checks show
    // that the formation keeps its own order.
    f->AddShip(b);
    f->AddShip(a);
    f->ForManeuver = 2;
    f->OutDelay = 2.5f;
    const std::string first = Written(*Scene);
    EXPECT_NE(first.find("TGROUP 0 3"), std::string::npos) << first;
    EXPECT_NE(first.find("TFORMATION"), std::string::npos) << first;

    // Assigning destroys the old scene, so a, b, group and f must not be used from here on.
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    TShip* na = ModelessShip(ua);
    TShip* nb = ModelessShip(ub);
    cScriptObject::SetLoading(true);
    const std::string error = Read(*Scene, first);
    // Cleared before the assertion, because a failing ASSERT returns at once and would leave the
    // shared loading flag set.
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << first;
    TGroup* back = Scene->Groups[0][3];
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Ships.Count, 2);
    EXPECT_EQ(back->Ships.ItemAt(0), na);
    ASSERT_EQ(Scene->Formations.Count, 1);
    auto* fb = static_cast<TFormation*>(Scene->Formations.First->Item);
    EXPECT_EQ(fb->FirstShip, nb);
    EXPECT_EQ(fb->LastShip, na);
    EXPECT_EQ(fb->ForManeuver, 2);
    EXPECT_EQ(fb->OutDelay, 2.5f);
    EXPECT_EQ(Written(*Scene), first);
    // A second block for the same group is refused.
    const size_t at = first.find("\n\tTGROUP");
    ASSERT_NE(at, std::string::npos);
    // The single tab matches an END at the block's own indent, not a deeper one. The copy starts
    // with its newline and stops after END, so it can be inserted at the same position without
    // breaking lines.
    const size_t end = first.find("\n\tEND", at) + std::string("\n\tEND").size();
    std::string twice = first;
    twice.insert(at, first.substr(at, end - at));
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    ModelessShip(ua);
    ModelessShip(ub);
    cScriptObject::SetLoading(true);
    const std::string refused = Read(*Scene, twice);
    cScriptObject::SetLoading(false);
    EXPECT_NE(refused.find("Group already loaded"), std::string::npos) << refused;
}

}  // namespace
