// Every row of the debriefing and every line of the fleet screen's unit cards stands whole and apart
// from its neighbours at 800 x 600, 1024 x 768 and 1280 x 1024: the program is started at each size
// on the data set, the first mission won, and the boxes of the texts as laid out for drawing are
// measured against their rows and cards and against each other. The debriefing's "Missiles launched"
// row was cut at its bottom, and the unit card's "RESOURCE POINTS" line overlapped the ship's name.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "campaign_fixture.h"
#include "newgui/controls/gauge/gui_bar.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/ship_class.h"

using campaign_test::CampaignRun;
namespace fs = std::filesystem;

namespace {

struct TextBox {
    std::string What;
    GuiRect Box;
};

std::string Describe(const GuiRect& r)
{
    std::ostringstream s;
    s << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
    return s.str();
}

bool Overlap(const GuiRect& a, const GuiRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The drawn box of a text batch; none when it holds no glyph or is hidden.
void Add(std::vector<TextBox>& boxes, const std::string& what, const GuiQuads* quads)
{
    if (quads && quads->mVisible && quads->mIndexCount > 0 && quads->mBounds.Width() > 0)
        boxes.push_back({what, quads->mBounds});
}
void Add(std::vector<TextBox>& boxes, const std::string& what, const GuiQuadList* list)
{
    for (int i = 0; list && i < list->Count(); ++i)
        Add(boxes, what + " " + std::to_string(i), list->At(i));
}

// Each box within its owner's rectangle (vertically: a text is whole when no line of it is cut), and
// no two boxes overlapping.
void ExpectWholeAndApart(const std::string& where, const GuiRect& owner, const std::vector<TextBox>& boxes)
{
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i].Box.Top, owner.Top)
            << where << ": " << boxes[i].What << " " << Describe(boxes[i].Box) << " in " << Describe(owner);
        EXPECT_LE(boxes[i].Box.Bottom, owner.Bottom)
            << where << ": " << boxes[i].What << " " << Describe(boxes[i].Box) << " in " << Describe(owner);
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(Overlap(boxes[i].Box, boxes[j].Box))
                << where << ": " << boxes[i].What << " " << Describe(boxes[i].Box) << " overlaps " << boxes[j].What
                << " " << Describe(boxes[j].Box);
    }
}

class TextBoxes : public CampaignRun {
protected:
    // The battle's log as a costly battle leaves it: two own ships and craft lost (a ship's row takes
    // two lines), an enemy ship destroyed.
    void AddLosses()
    {
        ASSERT_NE(Story()->CurrentLog(), nullptr);
        MissionStatistics& stats = Story()->CurrentLog()->Stats;
        const UShip* reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
        const int32_t shipClass = reed && reed->Class ? reed->Class->Id : 1;
        for (const auto& [side, name] :
             {std::pair<uint8_t, const char*>{1, "Reedlance"}, {1, "Harbourward"}, {0, "Raider"}}) {
            uint8_t* r = stats.Append(StatLostShips);
            r[0] = side;
            std::strncpy(reinterpret_cast<char*>(r + 4), name, RecordNameSize - 1);
            PutLe32(r + 56, shipClass);
            r[120] = 1;
            PutLe32(r + 124, 40);
            PutLe32(r + 128, 10);
        }
        for (const uint8_t side : {uint8_t(1), uint8_t(0)}) {
            uint8_t* r = stats.Append(StatLostBoats);
            r[0] = side;
            PutLe32(r + 4, shipClass);
            PutLe32(r + 8, 2);
        }
    }
    void StartAt(int width, int height)
    {
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:" << width << "\nDisplay_Height=dword:" << height << "\nDisplay_Mode=dword:2\n";
        Start();
    }
    // The rows of a debriefing list as laid out for drawing: each whole inside its row and the list,
    // and apart from every other row's texts.
    void SweepList(const std::string& where, GuiList* list)
    {
        // The rows come in one by one and take their heights as they are laid out.
        for (int i = 0; i < 60; ++i) {
            game->Update(0.1f);
            CurrentScreen->PrepareFrame();
        }
        game->RenderFrame();
        ASSERT_GT(list->Count(), 0) << where;
        std::vector<TextBox> all;
        for (int i = 0; i < list->Count(); ++i) {
            GuiListItem* item = list->Item(i);
            std::vector<TextBox> row;
            const std::string name = where + " row " + std::to_string(i);
            if (auto* r = dynamic_cast<DebriefingRow*>(item)) {
                Add(row, name + " (" + r->mCaption + ")", r->mTexts);
                Add(row, name + " rich", r->mRich[0]);
                Add(row, name + " rich second", r->mRich[1]);
            } else if (auto* s = dynamic_cast<DebriefingSectionItem*>(item)) {
                Add(row, name + " (" + s->mCaption + ")", s->mText);
            } else if (auto* o = dynamic_cast<DebriefingObjectiveItem*>(item)) {
                Add(row, name + " caption", o->mCaptionQuads);
                Add(row, name + " result", o->mResultQuads);
            } else if (auto* t = dynamic_cast<DebriefingTextItem*>(item)) {
                Add(row, name + " text", t->mQuads);
            }
            // A row the list shows is not cut by the list's edge either.
            if (Overlap(item->mRect, list->mAbsRect)) {
                for (const TextBox& b : row) {
                    EXPECT_LE(b.Box.Bottom, list->mAbsRect.Bottom)
                        << b.What << " " << Describe(b.Box) << " below the list " << Describe(list->mAbsRect);
                }
            }
            const GuiRect within{item->mRect.Left, item->mRect.Top, item->mRect.Right, item->mRect.Bottom};
            ExpectWholeAndApart(name, within, row);
            all.insert(all.end(), row.begin(), row.end());
        }
        ExpectWholeAndApart(where, {-1e6f, -1e6f, 1e6f, 1e6f}, all);
    }
};

TEST_F(TextBoxes, TheDebriefingsRowsAndTheUnitCardsLinesAreWholeAndApartAtEverySize)
{
    const int sizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& size : sizes) {
        const std::string at = std::to_string(size[0]) + " x " + std::to_string(size[1]);
        SCOPED_TRACE(at);
        SeedRandom(20261222);
        StartAt(size[0], size[1]);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CurrentScreen->mWidth, size[0]);
        StartNewCampaign();
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        AddLosses();
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        for (int i = 0; i < 10; ++i)
            game->Update(0.1f);  // the screen's opening
        SweepList(at + " objectives", debriefing->mObjectives);
        SweepList(at + " statistics", debriefing->mStats);
        debriefing->SelectTab(1);
        game->Update(0.1f);
        SweepList(at + " accomplishments", debriefing->mAccomplishments);
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
        SkipBriefing();
        if (HasFatalFailure())
            return;

        // The fleet screen's unit cards: the condition, the resource points and their number, the
        // ship's name, the captain's name and crew level, and the hull bar.
        EXPECT_TRUE(CurrentScreen->OnPress({}, 'F', 0));
        auto* fleet = GuiCast<GSFleet>(CurrentScreen);
        ASSERT_NE(fleet, nullptr);
        for (int i = 0; i < 10; ++i)
            game->Update(0.1f);
        fleet->PrepareFrame();
        game->RenderFrame();
        ASSERT_GT(fleet->mShipList->Count(), 0);
        for (int i = 0; i < fleet->mShipList->Count(); ++i) {
            FleetUnitCard* card = fleet->mShipList->Card(i);
            const std::string where = at + " card of " + card->mName;
            static const char* const Lines[] = {"condition", "resource points", "points",     "name",
                                                "captain",   "crew level",      "level label"};
            std::vector<TextBox> lines;
            for (int k = 0; k < card->mTexts.Count() && k < 7; ++k)
                Add(lines, Lines[k], card->mTexts.At(k));
            lines.push_back({"hull bar", card->mBar->mRect});
            ASSERT_GE(lines.size(), 5u) << where;
            ExpectWholeAndApart(where, card->mRect, lines);
        }
        Stop();
        fs::remove_all(Root / "data-home");  // the next size makes the campaign anew
    }
}

}  // namespace
