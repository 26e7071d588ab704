// The entity operations over persistent devices: finding a device of a type among the children or in
// the whole subtree, and the random analysis of the devices of the ships below an entity.
#include <gtest/gtest.h>

#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/places_fixture.h"

namespace {

class EntityDevices : public PlacesTest {
protected:
    EntityDevices()
    {
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(U.get(), 0);
    }
    // A ship of class 2 in the port with devices of the types.
    UShip* NewShip(std::initializer_list<int32_t> types)
    {
        auto* s = new UShip();
        s->InitKind();
        EXPECT_TRUE(s->SetShipClass(2));
        s->SetParent(Port, 0);
        for (int32_t type : types)
            EXPECT_NE(s->AddDevice(type, 0), nullptr) << type;
        return s;
    }
    ULocation* Port = nullptr;
};

}  // namespace

TEST_F(EntityDevices, DevicesAreFoundAmongChildrenOrInTheSubtree)
{
    UShip* first = NewShip({1, 3});
    UShip* second = NewShip({2});
    UDevice* arc = first->FindDevice(3);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Type->Id, 3);
    EXPECT_EQ(arc->Parent(), first);
    EXPECT_EQ(first->FindDevice(2), nullptr) << "another ship's device is not a child";
    EXPECT_EQ(Port->FindDevice(1), nullptr) << "only direct children count";
    EXPECT_EQ(Port->FindDeviceInTree(2), second->FindDevice(2));
    EXPECT_EQ(U->FindDeviceInTree(1), first->FindDevice(1));
    EXPECT_EQ(U->FindDeviceInTree(499), nullptr);
}

TEST_F(EntityDevices, AnalysisReachesEveryDeviceOfTheShipsBelow)
{
    UShip* first = NewShip({1, 3});
    UShip* second = NewShip({2});
    U->SetPlayersRace(1);
    auto analysed = [](UShip* s) {
        int n = 0;
        for (UEntity* e = s->FirstChild(); e; e = e->NextSibling())
            if (e->Kind == KindDevice)
                n += static_cast<UDevice*>(e)->Analysed[1];
        return n;
    };
    Port->SetAnalysisLevel(1.0f);
    EXPECT_EQ(analysed(first), 2);
    EXPECT_EQ(analysed(second), 1);
    Port->SetAnalysisLevel(0.0f);
    EXPECT_EQ(analysed(first) + analysed(second), 0);
    U->SetAnalysisLevel(1.0f);
    EXPECT_EQ(analysed(first), 0) << "the ships are no direct children of the universe";
}
