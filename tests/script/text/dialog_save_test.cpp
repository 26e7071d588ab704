// The DIALOGS section of saved games: both histories, the queue and the running dialog come back (the
// running one at the front of the queue, keeping its time), values the reader could not take back are
// never written, broken sections are input errors, and the tutorial block goes to the registered store or
// is passed over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"

namespace {

class LayerHost : public DialogHost {
public:
    bool BattleRunning() override { return Battle; }
    bool Battle = true;
};

class DialogSave : public ::testing::Test {
protected:
    DialogSave() : Chain("dialog_save")
    {
        cDialogManager::ClearDefinitions();
        cDialogManager::SetHost(&Host);
        script_test::ReadFromText(Chain,
                                  "DIALOG Name greet Text \"Hello there.\" END\n"
                                  "DIALOG Name warn Text \"Turn back.\" ExpireEvent warnDone END\n"
                                  "DIALOG Name bye Text \"Farewell.\" END\n",
                                  [](InFile& f) {
                                      char word[64];
                                      while (f.ReadIdent(word, sizeof word, nullptr, true)[0])
                                          cDialogManager::ReadDefinition(f);
                                  });
    }
    ~DialogSave() override
    {
        Saved.ForgetAll();
        Loaded.ForgetAll();
        cDialogManager::SetHost(nullptr);
        cDialogManager::SetTutorialBlock(nullptr);
        cDialogManager::ClearDefinitions();
    }

    std::string Write(const cDialogManager& m)
    {
        return script_test::WriteToText(Chain, [&](OutFile& out) { m.Write(out, "\t"); });
    }
    // Reads the text after the section keyword into Loaded.
    void Read(const std::string& text)
    {
        const std::string body = text.substr(text.find("DIALOGS") + 7);
        script_test::ReadFromText(Chain, body, [&](InFile& f) { Loaded.Read(f); });
    }
    std::string ErrorOf(const std::string& body)
    {
        const std::string report = script_test::InputErrorFrom(Chain, body, [&](InFile& f) { Loaded.Read(f); });
        const size_t at = report.find("Description: ");
        return at == std::string::npos ? report : report.substr(at + 13);
    }

    files_test::LooseChain Chain;
    LayerHost Host;
    cDialogManager Saved, Loaded;
};

}  // namespace

TEST_F(DialogSave, HistoriesQueueAndRunningDialogComeBack)
{
    // A played dialog in each layer's history.
    Saved.Enqueue(cDialogManager::FindDialog("greet"), "Hearthguard", false);
    Saved.Update(0.0f);
    Saved.CloseCurrent();
    Host.Battle = false;
    Saved.Gap = 0.0f;
    Saved.Enqueue(cDialogManager::FindDialog("bye"), "", false);
    Saved.Update(0.0f);
    Saved.CloseCurrent();
    // One dialog running with time left, one waiting.
    Saved.Gap = 0.0f;
    Saved.Enqueue(cDialogManager::FindDialog("warn"), "Kessar Watch", false);
    Saved.Enqueue(cDialogManager::FindDialog("greet"), "", true);
    Saved.Update(0.0f);
    ASSERT_NE(Saved.Current(), nullptr);
    Saved.Current()->Time = 3.5f;
    Saved.Current()->Pause = 1;
    ASSERT_EQ(Saved.PendingList().size(), 1u);
    Saved.PendingList()[0]->Distort = std::nanf("");  // never written as "NAN"
    Saved.PendingList()[0]->Priority = 1;

    const std::string text = Write(Saved);
    EXPECT_EQ(text.find("NAN"), std::string::npos) << text;
    EXPECT_NE(text.find("TUTORIAL"), std::string::npos) << "an empty tutorial block is written without a store";
    Read(text);

    ASSERT_EQ(Loaded.History(true).size(), 1u);
    EXPECT_EQ(Loaded.History(true)[0]->Def->Name, "greet");
    EXPECT_EQ(Loaded.History(true)[0]->Location, "Hearthguard");
    ASSERT_EQ(Loaded.History(false).size(), 1u);
    EXPECT_EQ(Loaded.History(false)[0]->Def->Name, "bye");
    EXPECT_EQ(Loaded.Current(), nullptr);
    ASSERT_EQ(Loaded.PendingList().size(), 2u);
    const DialogInstance& again = *Loaded.PendingList()[0];
    EXPECT_EQ(again.Def->Name, "greet");
    EXPECT_EQ(again.Time, 3.5f);
    EXPECT_EQ(again.Pause, 1);
    EXPECT_EQ(again.Started, 0) << "the running dialog starts again, voice included";
    const DialogInstance& waiting = *Loaded.PendingList()[1];
    EXPECT_EQ(waiting.Def->Name, "warn");
    EXPECT_EQ(waiting.ExpireEvent, "warnDone");
    EXPECT_EQ(waiting.Location, "Kessar Watch");
    EXPECT_EQ(waiting.Distort, 0.0f);
    EXPECT_EQ(waiting.Priority, 1);

    // A load over a game that has its own dialogs (the same save read again, as saving and loading
    // in turn does) replaces them: the lists do not grow with every load.
    for (int load = 0; load < 3; ++load)
        Read(text);
    EXPECT_EQ(Loaded.History(true).size(), 1u);
    EXPECT_EQ(Loaded.History(false).size(), 1u);
    EXPECT_EQ(Loaded.PendingList().size(), 2u);
}

TEST_F(DialogSave, BrokenSectionsAreInputErrors)
{
    const struct {
        const char* Body;
        const char* Error;
    } cases[] = {
        {"TACTHISTORY DIALOG DData \"nosuch\" END END END", "Invalid dialog ID"},
        {"PENDING DIALOG npc 3 END END END", "Invalid dialog ID"},
        {"PENDING ITEM END END", "Invalid keyword"},
        {"PENDING DIALOG DData \"greet\" colour 3 END END END", "Invalid keyword"},
        {"ACTUAL Layout 2 END END", "Invalid dialog ID"},
        {"RUNNING END", "Invalid keyword"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.Body).substr(0, std::string(c.Error).size()), c.Error) << c.Body;
        Loaded.ForgetAll();
    }
}

namespace {
struct FakeTutorial : DialogTutorialBlock {
    int Writes = 0;
    std::string ReadTitle;
    void Write(OutFile& out, const char* indent) override
    {
        ++Writes;
        out.Printf("\n%sTUTORIAL\n%s\tStore \"T_Title\" \"T_Text\"\n%sEND\n", indent, indent, indent);
    }
    void Read(InFile& in) override
    {
        char word[64], text[64];
        while (in.ReadIdent(word, sizeof word, nullptr, true)[0] && std::string(word) != "END") {
            in.ReadString(text, sizeof text);
            ReadTitle = text;
            in.ReadString(text, sizeof text);
        }
    }
};
}  // namespace

TEST_F(DialogSave, TutorialBlockGoesToTheStoreOrIsPassedOver)
{
    const std::string saved = "PENDING END\n"
                              "TUTORIAL\n"
                              "  Store \"T_One\" \"T_OneText\"\n"
                              "  ACTUAL mTitleID \"T_Two\" mPos 3 END\n"
                              "END\n"
                              "PENDING DIALOG DData \"bye\" END END\n"
                              "END\n";
    // No store: the block, with its open page, is passed over and what follows is read.
    script_test::ReadFromText(Chain, saved, [&](InFile& f) { Loaded.Read(f); });
    ASSERT_EQ(Loaded.PendingList().size(), 1u);
    EXPECT_EQ(Loaded.PendingList()[0]->Def->Name, "bye");

    FakeTutorial store;
    cDialogManager::SetTutorialBlock(&store);
    const std::string text = Write(Saved);
    EXPECT_EQ(store.Writes, 1);
    Loaded.ForgetAll();
    Read(text);
    EXPECT_EQ(store.ReadTitle, "T_Title");
}
