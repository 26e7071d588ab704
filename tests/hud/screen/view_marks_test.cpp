// The marks of the battle's view beside a ship, its warning icons, are left out where a panel lies
// over them: drawn there, an icon would read as a mark of the panel's.
#include "../hud_fixture.h"
#include "hud/enemy/enemy_ship_list.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"

namespace {

// A stand-in icon: the layout only stores it (the fixture takes it out of the definition again).
DTexture* IconStandIn()
{
    static int mark = 0;
    return reinterpret_cast<DTexture*>(&mark);
}

class ViewMarks : public HudTest {
protected:
    ViewMarks()
    {
        WarningDef& w = U->Warnings[OrderWarning];
        w.Id = OrderWarning;
        w.IsSet = 1;
        w.Duration = 3.0f;
        w.Interval = 4.0f;
        w.Icon = IconStandIn();
        w.Color[0] = w.Color[3] = 1.0f;
    }
    ~ViewMarks() override { U->Warnings[OrderWarning].Icon = nullptr; }

    // An own ship whose first warning icon would stand centred on the point.
    TShip* WarnedShipWithIconAt(GuiPoint p)
    {
        TShip* s = ShipAt(0, p.X - 40.0f, p.Y - 8.0f, p.X - 12.0f, p.Y + 20.0f);
        s->SyncWarningQueue();
        RaiseShipWarning(s, OrderWarning);
        return s;
    }
    int IconsAfterAFrame()
    {
        Screen->Update(0.01f);
        Screen->Layout();
        return Screen->WarningIconsShown();
    }
};

}  // namespace

TEST_F(ViewMarks, AWarningIconUnderAPanelIsLeftOut)
{
    Screen->Update(0.01f);  // the panels take their places
    const GuiRect button = Screen->mEnemyList->mInfoButton->mAbsRect;
    ASSERT_GT(button.Width(), 0.0f);
    const GuiPoint onPanel{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
    ASSERT_EQ(Screen->WidgetAt(onPanel), Screen->mEnemyList->mInfoButton);

    TShip* inView = WarnedShipWithIconAt({400.0f, 300.0f});
    ASSERT_FALSE(inView->Warnings->Entries.empty());
    EXPECT_EQ(IconsAfterAFrame(), 1) << "the icon in the open view";
    WarnedShipWithIconAt(onPanel);
    ASSERT_EQ(Screen->WidgetAt(onPanel), Screen->mEnemyList->mInfoButton);
    EXPECT_EQ(IconsAfterAFrame(), 1) << "the icon under the panel's button is left out";
}
