// The mission dialog queue over a stand-in host: chains queued in order or at the front, play times
// from the voice, the sound file or the text, the gap between dialogs, expire and option events raised
// in the mission script, removal by name and by object, and the history of each layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/files/files_fixture.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"

namespace {

class FakeHost : public DialogHost {
public:
    bool BattleRunning() override { return Battle; }
    bool BattlePaused() override { return Paused; }
    float BattleTimeFactor() override { return Factor; }
    bool DialogEventsReachMission() override { return true; }
    bool PlayVoice(const char* file, bool distorted) override
    {
        Voices.push_back(file);
        LastDistorted = distorted;
        return HasVoice;
    }
    bool VoiceFinished() override { return VoiceDone; }
    float SoundLength(const char*) override { return -1.0f; }
    void ShowDialog(const DialogInstance& d) override { Shown.push_back(d.Def->Name); }
    std::string NpcLocation(int32_t npc, bool& distorted) override
    {
        distorted = npc == 7;
        return npc == 7 ? "Hearthguard" : "";
    }
    uint32_t Language() override { return 2; }

    bool Battle = true, Paused = false, HasVoice = false, VoiceDone = false, LastDistorted = false;
    float Factor = 1.0f;
    std::vector<std::string> Voices, Shown;
};

DialogDef* Define(const char* name, const char* text, const char* expire = "", DialogDef* link = nullptr)
{
    static std::vector<std::unique_ptr<DialogDef>> defs;
    defs.push_back(std::make_unique<DialogDef>());
    DialogDef* d = defs.back().get();
    d->Name = name;
    d->Text = text;
    d->ExpireEvent = expire;
    d->Link = link;
    return d;
}

class DialogQueueTest : public ::testing::Test {
protected:
    DialogQueueTest() : Chain("dialog_queue")
    {
        cDialogManager::SetHost(&Host);
        Script = script_test::ReadScript(Chain, R"S(
Rule Event said Action "U.said := U.said + 1" END
Rule Event agreed Action "U.agreed := 1" END
)S");
        Script->Attach(&Owner);
        Globals.PushScope();
        ActiveMissionScript = Script.get();
    }
    ~DialogQueueTest() override
    {
        ActiveMissionScript = nullptr;
        Globals.PopScope();
        Dialogs.ForgetAll();
        cDialogManager::SetHost(nullptr);
    }

    files_test::LooseChain Chain;
    FakeHost Host;
    std::unique_ptr<cScript> Script;
    ScriptArgs Owner;
    ScriptArgs Globals{'U'};
    cDialogManager Dialogs;
};

TEST_F(DialogQueueTest, ChainsPlayInTurnForTheirTextLengthWithAGap)
{
    DialogDef* second = Define("second", "Fourteen chars", "said");  // 14 characters: 3 seconds
    DialogDef* first = Define("first", "", "said", second);  // no text: 2 seconds
    Dialogs.Enqueue(first, "Tallow", false);
    ASSERT_EQ(Dialogs.PendingList().size(), 2u);
    EXPECT_EQ(Dialogs.PendingList()[0]->Location, "Tallow");

    Dialogs.Update(0.1f);
    ASSERT_NE(Dialogs.Current(), nullptr);
    EXPECT_EQ(Dialogs.Current()->Def, first);
    EXPECT_FLOAT_EQ(Dialogs.Current()->Time, 2.0f);
    EXPECT_EQ(Host.Voices, (std::vector<std::string>{"dialogs\\02\\first.wav"}));
    EXPECT_FLOAT_EQ(Dialogs.Current()->Distort, 0.2f) << "a distortion of 0 is raised to 0.2";

    Dialogs.Update(1.9f);
    EXPECT_NE(Dialogs.Current(), nullptr);
    Dialogs.Update(0.2f);  // time is up: the expire event runs, the gap begins
    EXPECT_EQ(Dialogs.Current(), nullptr);
    EXPECT_EQ(Globals.GetVal("said"), 1.0f);
    EXPECT_EQ(Dialogs.History(true).size(), 1u);
    Dialogs.Update(0.2f);  // the gap of half a second counts from the closing frame
    EXPECT_EQ(Dialogs.Current(), nullptr) << "the gap of half a second";
    Dialogs.Update(0.2f);
    ASSERT_NE(Dialogs.Current(), nullptr);
    EXPECT_EQ(Dialogs.Current()->Def, second);
    EXPECT_FLOAT_EQ(Dialogs.Current()->Time, 14 * 0.071428575f + 2.0f);

    // A paused battle stops the clock; a faster one runs it faster.
    Host.Paused = true;
    Dialogs.Update(10.0f);
    EXPECT_NE(Dialogs.Current(), nullptr);
    Host.Paused = false;
    Host.Factor = 4.0f;
    Dialogs.Update(1.0f);
    EXPECT_EQ(Dialogs.Current(), nullptr);
    EXPECT_EQ(Globals.GetVal("said"), 2.0f);
}

TEST_F(DialogQueueTest, PriorityChainsGoFirstInTheirOrderAndVoicesEndTheirDialog)
{
    DialogDef* normal = Define("normal", "a");
    DialogDef* b = Define("b", "b");
    DialogDef* a = Define("a", "a", "", b);
    Dialogs.Enqueue(normal, "", false);
    Dialogs.Enqueue(a, "", true);
    ASSERT_EQ(Dialogs.PendingList().size(), 3u);
    EXPECT_EQ(Dialogs.PendingList()[0]->Def, a);
    EXPECT_EQ(Dialogs.PendingList()[1]->Def, b);
    EXPECT_EQ(Dialogs.PendingList()[2]->Def, normal);

    Host.HasVoice = true;
    Dialogs.Update(0.1f);
    ASSERT_NE(Dialogs.Current(), nullptr);
    EXPECT_TRUE(Dialogs.Current()->VoicePlaying);
    EXPECT_EQ(Dialogs.Current()->Time, 0.0f);
    Dialogs.Update(5.0f);
    EXPECT_NE(Dialogs.Current(), nullptr) << "runs while the voice plays";
    Host.VoiceDone = true;
    Dialogs.Update(0.1f);
    EXPECT_EQ(Dialogs.Current(), nullptr);

    // Removal by name starts the next pending dialog at once.
    Dialogs.RemoveByName("B");
    ASSERT_NE(Dialogs.Current(), nullptr);
    EXPECT_EQ(Dialogs.Current()->Def, normal);
    EXPECT_TRUE(Dialogs.PendingList().empty());
}

TEST_F(DialogQueueTest, OptionsReplaceTheExpireEvent)
{
    DialogDef* ask = Define("ask", "Agree?", "said");
    ask->Options = {{"Yes", "agreed"}, {"No", ""}};
    DialogDef* plain = Define("plain", "Hello", "said");
    Dialogs.Enqueue(ask, "", false);
    Dialogs.Update(0.1f);
    EXPECT_EQ(Dialogs.CurrentDialog(), ask);
    Dialogs.ChooseOption(0);
    EXPECT_EQ(Dialogs.Current(), nullptr);
    EXPECT_EQ(Globals.GetVal("agreed"), 1.0f);
    EXPECT_EQ(Globals.GetVal("said"), 0.0f) << "the expire event is replaced";
    Dialogs.ChooseOption(0);  // nothing runs: no effect

    // An option index outside the list raises nothing; a dialog without options is closed when asked.
    Dialogs.Enqueue(ask, "", false);
    Dialogs.Gap = 0;
    Dialogs.Update(0.1f);
    Dialogs.ChooseOption(5);
    EXPECT_EQ(Globals.GetVal("said"), 0.0f);
    Dialogs.Enqueue(plain, "", false);
    Dialogs.Gap = 0;
    Dialogs.Update(0.1f);
    EXPECT_EQ(Dialogs.CurrentDialog(), nullptr);
    EXPECT_EQ(Dialogs.Current(), nullptr);
    EXPECT_EQ(Globals.GetVal("said"), 1.0f);
}

TEST_F(DialogQueueTest, ObjectsNpcsLoopsAndClearing)
{
    DialogDef* npcLine = Define("npcline", "x");
    npcLine->Npc = 7;
    Dialogs.Enqueue(npcLine, "", false);
    EXPECT_EQ(Dialogs.PendingList()[0]->Location, "Hearthguard");
    EXPECT_EQ(Dialogs.PendingList()[0]->Distort, -1.0f);
    Dialogs.Enqueue(Define("other", "y"), "Spark One", false);
    Dialogs.RemoveForObject("");
    EXPECT_EQ(Dialogs.PendingList().size(), 2u);
    Dialogs.RemoveForObject("HEARTHGUARD");
    ASSERT_EQ(Dialogs.PendingList().size(), 1u);
    EXPECT_EQ(Dialogs.PendingList()[0]->Location, "Spark One");

    // A chain that links back into itself queues each dialog once.
    DialogDef* loopA = Define("loopa", "a");
    DialogDef* loopB = Define("loopb", "b", "", loopA);
    loopA->Link = loopB;
    Dialogs.Enqueue(loopA, std::string(80, 'n').c_str(), false);
    EXPECT_EQ(Dialogs.PendingList().size(), 3u);
    EXPECT_EQ(Dialogs.PendingList()[1]->Location.size(), 50u);

    Dialogs.Update(0.1f);
    Host.Battle = false;
    Dialogs.ClearAll();  // the strategic layer: its history is emptied, the tactical one stays
    EXPECT_EQ(Dialogs.Current(), nullptr);
    EXPECT_TRUE(Dialogs.PendingList().empty());
    EXPECT_TRUE(Dialogs.History(false).empty());
    EXPECT_EQ(Dialogs.History(true).size(), 0u);
    Dialogs.Start(nullptr);  // nothing
}

}  // namespace
