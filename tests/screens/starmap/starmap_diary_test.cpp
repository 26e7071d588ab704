// The star map's diary: which entries it lists, its two orders, the counts of new, unread and read
// entries, the details of an entry, and what opening and closing it do to the rest of the map.
#include "screens/starmap/starmap_fixture.h"

namespace {

// An entry available from the given day (negative: no date) whose event was on another.
DiaryEntry Entry(const char* name, double available, double event, bool read = false)
{
    DiaryEntry e;
    e.Name = name;
    e.DashText = std::string("Title ") + name;
    e.Text = std::string("Body of ") + name;
    e.Until = available < 0 ? starmap::NoDate : available;
    e.From = event;
    e.Read = read ? 1 : 0;
    return e;
}

}  // namespace

class StarMapDiaryTest : public StarMapTest {
protected:
    void SetUp() override
    {
        StarMapTest::SetUp();
        U->Calendar.SetTime(100.0);
        U->Story->DiaryNewAfter = 50.0;
        auto& d = U->Story->Diary;
        d.push_back(Entry("old_read", 10.0, 90.0, true));  // read long ago
        d.push_back(Entry("standing", -1.0, 5.0));  // always there, never new
        d.push_back(Entry("recent", 80.0, 70.0));  // new
        d.push_back(Entry("older_new", 60.0, 70.0));  // new, older than the read one's event
        d.push_back(Entry("future", 120.0, 20.0));  // not yet available
        d.push_back(Entry("unread_old", 40.0, 30.0));  // unread, not new
        d.back().Extra = "Gone";  // its location no longer exists
        d.push_back(Entry("disabled", 30.0, 30.0));
        d.back().Enabled = 0;
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> out;
        for (GuiListItem* item : Map->mDiary->mList->mItems)
            out.push_back(static_cast<DiaryEntryItem*>(item)->mEntry->Name);
        return out;
    }
    DiaryEntry& Named(const char* name) { return *U->Story->FindDiaryEntry(name); }
};

TEST_F(StarMapDiaryTest, ListsAvailableEntriesNewFirstThenTheLatestOrByTimeline)
{
    Open();
    // By entries: new ones first (the later first), then the dated ones, the undated last.
    EXPECT_EQ(Order(), (std::vector<std::string>{"recent", "older_new", "unread_old", "old_read", "standing"}));
    StarMapDiary* diary = Map->mDiary;
    EXPECT_EQ(diary->mNewCount, 2);
    EXPECT_EQ(diary->mReadCount, 1);
    // By timeline: the latest event first; equal events keep their stored order.
    diary->SetSortMode(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"old_read", "recent", "older_new", "unread_old", "standing"}));
    EXPECT_TRUE(diary->mViewButtons[1]->IsActive());
    EXPECT_FALSE(diary->mViewButtons[0]->IsActive());
    diary->SetSortMode(0);
    EXPECT_EQ(Order().front(), "recent");
    // An undated entry shows the standing caption; a location that is gone adds nothing.
    Texts("TEXT \"smcap_DiaryDefEntry\" 0 \"Standing orders\" END\n");
    Map.reset();
    Open();
    EXPECT_EQ(Map->mDiary->RowOf(&Named("standing"))->mLine1, "STANDING ORDERS");
    DiaryEntryItem* gone = Map->mDiary->RowOf(&Named("unread_old"));
    EXPECT_EQ(gone->mLocation, nullptr);
    EXPECT_EQ(gone->mLine1.find('('), std::string::npos);
    EXPECT_EQ(gone->mLine2, "TITLE UNREAD_OLD");
}

TEST_F(StarMapDiaryTest, SelectingANewEntryReadsItOnceAndShowsItInTheDetails)
{
    Open();
    WaitForInput();
    Press('D');
    StarMapDiary* diary = Map->mDiary;
    diary->SelectEntry(&Named("recent"));
    EXPECT_EQ(diary->mNewCount, 1);
    EXPECT_EQ(diary->mReadCount, 2);
    EXPECT_EQ(Named("recent").Read, 1);
    diary->SelectEntry(&Named("recent"));
    EXPECT_EQ(diary->mNewCount, 1);
    EXPECT_EQ(diary->mReadCount, 2);
    // An unread entry that is not new only moves to the read count.
    diary->SelectEntry(&Named("unread_old"));
    EXPECT_EQ(diary->mNewCount, 1);
    EXPECT_EQ(diary->mReadCount, 3);

    StarMapDetailsPanel* details = Map->mDetailsPanel;
    EXPECT_TRUE(details->ShowsEntry());
    EXPECT_EQ(details->mEntryTitle, "TITLE UNREAD_OLD");
    EXPECT_EQ(details->mBody, "Body of unread_old");
    // No event text and no location: the event line is the event's date alone.
    EXPECT_EQ(details->mEventLine, starmap::FormatDate(30.0));
    EXPECT_EQ(details->mRect.Left, 300.0f);
    EXPECT_EQ(details->mRect.Top, 100.0f);
    // Closing the diary closes the details of an entry, not those of an object.
    Press('D');
    EXPECT_FALSE(details->IsOpen());
    Press('D');
    details->ShowObject(PlanetA);
    Press('D');
    EXPECT_TRUE(details->ShowsObject());
}

TEST_F(StarMapDiaryTest, OpeningHoldsTheListInTheAstroViewAndRunsTheCalendar)
{
    Open();
    WaitForInput();
    ASSERT_EQ(Map->mListView, 1);
    Press('D');
    EXPECT_EQ(Map->mListView, 0);
    EXPECT_FALSE(Map->mListHeader->mTactical->IsVisible());
    EXPECT_EQ(U->Story->DiaryViewed, 1);
    EXPECT_EQ(U->Calendar.Speed, 2);
    Map->SetListView(1);
    EXPECT_EQ(Map->mListView, 0);
    // The displayed date runs while the diary is open and comes back when it closes.
    U->AdvanceTime(10.0f);
    EXPECT_GT(U->Calendar.DisplayedTime, 100.0);
    Press('D');
    EXPECT_TRUE(Map->mListHeader->mTactical->IsVisible());
    EXPECT_EQ(Map->mListView, 0);
    EXPECT_EQ(U->Calendar.Speed, 0);
    EXPECT_EQ(U->Calendar.DisplayedTime, 100.0);
}

TEST_F(StarMapDiaryTest, AJumpCarriesTheOpenDiaryToTheNextStarMap)
{
    Open();
    WaitForInput();
    Press('D');
    Map->mDiary->SetSortMode(1);
    Map->mDiary->SelectEntry(&Named("older_new"));
    Map->JumpToSystem(System);
    EXPECT_TRUE(StarMapDiaryState.Reopen);
    Map.reset();
    Open();
    EXPECT_FALSE(Map->DiaryOpen());
    Frame();
    EXPECT_TRUE(Map->DiaryOpen());
    EXPECT_EQ(Map->mDiary->mSortMode, 1);
    EXPECT_EQ(Map->mDiary->mSelected, &Named("older_new"));
    EXPECT_FALSE(StarMapDiaryState.Reopen);
    EXPECT_EQ(Map->mListView, 0);
}
