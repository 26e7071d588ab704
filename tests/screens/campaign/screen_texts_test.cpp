// No screen shows a text ID in place of its text: the campaign is walked through its screens on the
// data set (the main menu and its new-campaign pop-up, the load screen, the briefing, the star map
// with every place of the system selected and its diary open, the fleet screen's pages, the galaxy
// with every system selected and every system's star map with every place selected, the battle with
// its device sections, manual panel, in-game menu and save screen, and the debriefing's tabs after a
// won and a lost mission), each screen laid out, drawn and asked for its widgets' texts and tooltips.
// The text table records every ID that was looked up and not found; none may be, and no widget's text
// or tooltip may be an ID itself.
#include <cctype>
#include <functional>
#include <set>
#include <string>

#include "campaign_walk.h"

using campaign_test::CampaignWalk;

namespace {

// A text that is a text ID rather than words: letters, digits, "_", "-" and "/" without a blank, with
// at least one "_" ("FLTNPC_1", "mpcctt_face", "MEDAL_DESC_01", "/DEV_COREREACTOR").
bool LooksLikeId(const std::string& text)
{
    if (text.size() < 4 || text.find('_') == std::string::npos)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '/')
            return false;
    return true;
}

class ScreenTexts : public CampaignWalk {
protected:
    void SetUp() override
    {
        CampaignWalk::SetUp();
        TextTable.RecordMisses(true);
    }
    void TearDown() override
    {
        TextTable.RecordMisses(false);
        CampaignWalk::TearDown();
    }
    // The current screen laid out, updated and drawn; every widget's text and tooltip asked for.
    void Sweep(const std::string& where) override
    {
        game->Update(0.1f);
        GSBase* screen = CurrentScreen;
        ASSERT_NE(screen, nullptr) << where;
        screen->PrepareFrame();
        game->RenderFrame();
        std::function<void(GuiWidget*)> visit = [&](GuiWidget* first) {
            for (GuiWidget* c = first; c; c = c->mNext) {
                if (c->mOpenState == GuiOpen) {
                    String text, tip;
                    c->GetText({0, 0}, text);
                    c->GetTooltip({0, 0}, tip);
                    for (const String* s : {&text, &tip})
                        if (s->Text() && LooksLikeId(s->Text()))
                            Shown.insert(where + ": " + s->Text());
                }
                visit(c->mChildren->mHead);
            }
        };
        visit(screen->mChildren->mHead);
        Walked.insert(where);
    }
    // The text IDs looked up and not found. A name is looked up too and stands for itself when the
    // table has no text for it ("Tessaly", "Ast.001"); an ID is what has an underscore (the "/" forms
    // of definition names too: "/dev_corereactor"), or the information and details prefixes.
    static bool IsTextId(const std::string& id)
    {
        if (id.empty())
            return false;
        return id.find('_') != std::string::npos || id.rfind("inf", 0) == 0 || id.rfind("dtl", 0) == 0;
    }
    void ExpectNoIds()
    {
        std::string missed;
        for (const std::string& id : TextTable.Misses())
            if (IsTextId(id))
                missed += " \"" + id + "\"";
        EXPECT_EQ(missed, "") << "texts looked up and not found";
        std::string shown;
        for (const std::string& s : Shown)
            shown += "\n  " + s;
        EXPECT_TRUE(Shown.empty()) << "IDs shown as texts:" << shown;
    }
    std::set<std::string> Shown, Walked;
};

}  // namespace

TEST_F(ScreenTexts, EveryScreenOfTheCampaignFindsEveryTextItAsksFor)
{
    WalkTheCampaign(
        {.Briefing = true, .Places = true, .EverySystem = true, .DevicePanels = true, .FirstDebriefing = true});

    EXPECT_GE(Walked.size(), 20u);
    ExpectNoIds();
}
