/*
 * Shows the captain and crew of the fleet screen's current ship and lets the player spend a
 * captain's skill point. ShowCaptain is the entry: it hands the captain to the panel's Fill,
 * rebuilds the crew list from the ship's children and returns to tab 0. Fill copies texts, skills
 * and medals out of the NPC and marks the panel dirty, and Refresh later turns that copy into
 * quads that DrawSelf draws. The buttons hold only an index and ask their page or panel whether
 * they are active, so the selection lives in one place. UpgradeSkill is the one step here that
 * writes back to the NPC.
 */
#include "screens/fleet/fleet_captain_page.h"

#include <algorithm>
#include <cstdio>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/fleet/fleet_common.h"
#include "screens/fleet/fleet_ship_list.h"
#include "screens/fleet/gs_fleet.h"
#include "script/text/text_table.h"
#include "universe/campaign/npc.h"
#include "universe/entities/ship.h"

namespace {

// Entry 0 colours the label and entry 1 the value behind the {1} mark that LabelLine inserts.
const uint32_t CaptainPalette[2] = {0xCCFFFFFF, 0xCCBAE0F9};
// Falls back to the default font when the small one is not loaded; the result can still be null if
// there is no default font either.
const GuiFont* CaptainSmallFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
const GuiFont* CaptainLargeFont() { return FontLarge ? FontLarge : GuiDefaultFont(); }

// Builds "LABEL: {1}VALUE" in upper case for SetMarkupText. The buffer holds 319 characters and a
// longer line is cut off.
std::string LabelLine(const char* labelId, const std::string& value)
{
    char text[320];
    std::snprintf(text, sizeof text, "%s: {1}%s", TextTable.Find(labelId), value.c_str());
    return fleet::Upper(text);
}

// Rank 0 means no rank and gives an empty line, as does a missing NPC. Rank 3 looks up the text
// "rank_3".
std::string RankLine(const UNpc* npc)
{
    if (!npc || npc->Rank == 0)
        return {};
    char id[32];
    std::snprintf(id, sizeof id, "rank_%u", unsigned(npc->Rank));
    return LabelLine("fltcap_SICapRank", TextTable.Find(id));
}

// The text id comes from the NPC's number, so NPC 12 reads "fltnpc_12". Both callers test for a
// missing NPC before they call.
std::string Description(const UNpc* npc)
{
    char id[32];
    std::snprintf(id, sizeof id, "fltnpc_%i", int(npc ? npc->NpcId : -1));
    return fleet::Upper(TextTable.Find(id));
}

// Returns the batch at the index and first grows the list up to it, so Refresh can number its text
// batches without creating them beforehand. With four quads in the list, asking for index 4 adds
// exactly one.
GuiQuads* CaptainBatch(GuiQuadList& list, int index)
{
    while (list.Count() <= index)
        list.Add(NewGlyphBatch(256));
    return list.At(index);
}

// A line list takes its points in pairs, so the four sides need eight points with each corner
// given twice. The batch passed in must have room for all eight.
void CaptainOutline(GuiQuads* q, const GuiRect& r, uint32_t colour)
{
    const GuiPoint e[8] = {{r.Left, r.Top},     {r.Right, r.Top},   {r.Right, r.Top},   {r.Right, r.Bottom},
                           {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    q->SetPoints(e, 8, colour, 66, GuiLineList);
}

}  // namespace

// ---- buttons ------------------------------------------------------------------------------------------

FleetCaptainTab::FleetCaptainTab(FleetCaptainPage* page, int index)
    : GuiButton(index == 0 ? "btn0" : "btn1", page, GuiRect{0, 0, 10, 10}, page), mPage(page), mIndex(index)
{
    ResetStates();
    const char* side = index == 0 ? "Left" : "Right";
    char name[96];
    std::snprintf(name, sizeof name, "GUI\\Fleet\\SIBtn%s", side);
    DTexture* normal = GuiTexture(name);
    std::snprintf(name, sizeof name, "GUI\\Fleet\\SIBtn%sHov", side);
    DTexture* hovered = GuiTexture(name);
    std::snprintf(name, sizeof name, "GUI\\Fleet\\SIBtn%sSel", side);
    DTexture* selected = GuiTexture(name);
    SetTextures(normal, hovered, selected, selected, nullptr);
    SetCaption(fleet::UpperText(index == 0 ? "fltcap_General" : "fltcap_NPCs").c_str());
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "fltt_btnGeneral" : "fltt_btnCharacters"));
    // The button takes the size of its picture, or 150 by 20 if the picture has no size. With that
    // fallback the left tab spans x 10 to 160 and the right one starts at 169.
    const GuiPoint s = GuiImageSize(normal);
    const GuiPoint at = index == 0 ? GuiPoint{10, 4} : GuiPoint{169, 4};
    SetRect({at.X, at.Y, at.X + (s.X > 0 ? s.X : 150.0f), at.Y + (s.Y > 0 ? s.Y : 20.0f)});
    // The quads are built last because they depend on the textures, caption and rectangle set
    // above.
    BuildQuads();
}

// Compares with the page's tab instead of keeping a state of its own, so SetTab alone switches
// both buttons.
bool FleetCaptainTab::IsActive() { return mPage->mTab == mIndex; }

void FleetCaptainTab::OnClick()
{
    if (mPage->mTab != mIndex)
        mPage->SetTab(mIndex);
}

FleetSkillCheckBox::FleetSkillCheckBox(FleetCaptainPanel* panel, int index)
    : GuiButton(("SkCB" + std::to_string(index)).c_str(), panel, GuiRect{0, 0, 10, 10}, panel), mPanel(panel),
      mIndex(index)
{
    ResetStates();
    DTexture* box = GuiTexture("Gui\\Fleet\\SkCB");
    DTexture* checked = GuiTexture("Gui\\Fleet\\SkCBX");
    SetTextures(box, GuiTexture("Gui\\Fleet\\SkCBHov"), checked, checked, box);
    mStates[0].mFrameColour = 0x80FFFFFF;
    mTooltip.AssignCStr(TextTable.Find("fltt_SkillUpgrade"));
    const GuiPoint s = GuiImageSize(box);
    // Only the size matters here; the panel's Refresh moves the box beside its skill once the
    // caption widths are known.
    SetRect({0, 0, s.X > 0 ? s.X : 12.0f, s.Y > 0 ? s.Y : 12.0f});
    BuildQuads();
}

bool FleetSkillCheckBox::IsActive() { return mPanel->mChosenSkill == mIndex; }

// A click on the box already chosen does nothing. The other conditions for spending the point are
// tested in UpgradeSkill.
void FleetSkillCheckBox::OnClick()
{
    if (mPanel->mChosenSkill != mIndex)
        mPanel->UpgradeSkill(mIndex);
}

FleetMedalButton::FleetMedalButton(FleetCaptainPanel* panel, int index)
    : GuiButton(("Medal" + std::to_string(index)).c_str(), panel, GuiRect{0, 0, 10, 10}, panel), mPanel(panel),
      mIndex(index)
{
    ResetStates();
    DTexture* selected = GuiTexture("Gui\\Fleet\\Medals\\MedalSel");
    DTexture* hovered = GuiTexture("Gui\\Fleet\\Medals\\MedalHov");
    SetTextures(GuiTexture("Gui\\Fleet\\Medals\\MedalNorm"), hovered, selected, selected, nullptr);
    // A first picture for the button; Fill replaces it with that of the medal held before it opens
    // the button.
    SetAllTextures(GuiTexture("Gui\\Fleet\\Medals\\01"), 0xFFFFFFFF);
    const GuiPoint s = GuiImageSize(hovered);
    SetRect({0, 0, s.X > 0 ? s.X : 32.0f, s.Y > 0 ? s.Y : 32.0f});
    BuildQuads();
}

bool FleetMedalButton::IsActive() { return mPanel->mSelectedMedal == mIndex; }

void FleetMedalButton::OnClick() { mPanel->SelectMedal(mIndex); }

// ---- the captain panel --------------------------------------------------------------------------------

FleetCaptainPanel::FleetCaptainPanel(FleetCaptainPage* page, const GuiRect& rect)
    : GuiWidget("Captain", page, rect, page), mPage(page)
{
    mCaptionSkills = fleet::UpperText("fltcap_SISkillPoints");
    mCaptionEngineering = fleet::UpperText("fltcap_SIEngineering");
    mCaptionMilitary = fleet::UpperText("fltcap_SIMilitary");
    mCaptionScience = fleet::UpperText("fltcap_SIScience");
    mSkillNote = fleet::UpperText("fltcap_SISkillPtAvail");
    mCaptionMedals = fleet::UpperText("fltcap_SIMedals");
    // The buttons and rich texts must exist before Fill runs at the end of the constructor, since
    // Fill opens, closes and sets them.
    for (int i = 0; i < 3; ++i)
        mCheckBoxes[i] = new FleetSkillCheckBox(this, i);
    for (int i = 0; i < MedalButtonCount; ++i)
        mMedals[i] = new FleetMedalButton(this, i);
    const GuiFont* font = CaptainSmallFont();
    mCaptDesc = new GuiRichText("CaptDesc", this, {140, 60, rect.Width() + 8, 140}, 3, font, 0xFFFFFFFF);
    mMedalDesc =
        new GuiRichText("MedalDesc", this, {140, 200, rect.Width() + 8, rect.Height() - 4}, 3, font, 0xFFFFFFFF);
    mMedalDesc->Close(false);
    // Refresh addresses these quads by number, so the order of creation is fixed: 0 to 3 are made
    // here and the text batches follow from 4.
    for (int i = 0; i < 3; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);  // 0 portrait, 1 bar, 2 medal line
    mQuads.Add(fleet::LineBatch(8));  // 3 portrait frame
    // Starts in the empty state: no captain, check boxes and medal buttons closed.
    Fill(nullptr);
}

FleetCaptainPanel::~FleetCaptainPanel() = default;

void FleetCaptainPanel::Fill(UNpc* captain)
{
    // The pointer is kept because UpgradeSkill writes to the captain later, so the NPC must stay
    // alive until the next Fill. The panel does not delete it.
    mCaptain = captain;
    mTitle = fleet::UpperText("fltcap_SICaptain");
    mNameLine = captain ? LabelLine("fltcap_SICapName", captain->Name()) : std::string();
    mRankLine = RankLine(captain);
    mDescription = captain ? Description(captain) : std::string();
    mCaptDesc->SetText(mDescription.c_str(), "GUI\\Fleet\\InfoPics");
    mPortrait = captain ? PortraitTexture(captain->Face) : nullptr;
    // The panel's order is Military, Science, Engineering, while the NPC keeps these under 1, 3
    // and 2. UpgradeSkill uses the same mapping and must change together with this one.
    mSkills[0] = captain ? captain->Skill[1] : 0;
    mSkills[1] = captain ? captain->Skill[3] : 0;
    mSkills[2] = captain ? captain->Skill[2] : 0;
    mChosenSkill = -1;
    // A point is offered while the captain's CrewLevelChanged is set, and not in read-only mode.
    // The check boxes are open only in that case.
    mOffered = captain && captain->CrewLevelChanged && !fleet::ReadOnly() ? 1 : 0;
    mSkillState = mOffered ? 1 : 0;
    for (FleetSkillCheckBox* box : mCheckBoxes)
        mOffered ? box->Open(false) : box->Close(false);
    mMedalCount = 0;
    char text[64];
    // Packs the medals held into consecutive entries. A captain with medals 2 and 5 gets entries 0
    // and 1, with the pictures "02" and "05" and the texts "medal_desc_02" and "medal_desc_05".
    // Both arrays have 21 entries, so MedalCount must not exceed that.
    for (int n = 0; n < MedalCount && captain; ++n)
        if (captain->Medals[n]) {
            std::snprintf(text, sizeof text, "Gui\\Fleet\\Medals\\%02u", unsigned(n));
            mMedalPictures[mMedalCount] = text;
            std::snprintf(text, sizeof text, "medal_desc_%02u", unsigned(n));
            mMedalTexts[mMedalCount] = fleet::UpperText(text);
            ++mMedalCount;
        }
    for (int i = 0; i < MedalButtonCount; ++i) {
        if (i < mMedalCount) {
            mMedals[i]->SetAllTextures(GuiTexture(mMedalPictures[i].c_str()), 0xFFFFFFFF);
            mMedals[i]->BuildQuads();
            mMedals[i]->Open(false);
        } else {
            mMedals[i]->Close(false);
        }
    }
    // Entries are renumbered for each captain, so a selection kept from the previous one would
    // point at a different medal.
    mSelectedMedal = -1;
    mMedalDesc->Close(false);
    MarkDirty();
}

// Spends the point once: the call is ignored for an index outside 0 to 2, without a captain, in
// read-only mode or unless the state is 1.
void FleetCaptainPanel::UpgradeSkill(int n)
{
    if (n < 0 || n > 2 || !mCaptain || mSkillState != 1 || fleet::ReadOnly())
        return;
    mChosenSkill = n;
    ++mSkills[n];
    // Turns the panel's index into the NPC's: 0 to 1, 1 to 3 and 2 to 2, as in Fill.
    const int skill = n == 0 ? 1 : n == 1 ? 3 : 2;
    mCaptain->Skill[skill] = std::min(mCaptain->Skill[skill] + 1, MaxSkill);
    // Clearing the flag on the NPC keeps the next Fill from offering the same point again; state 2
    // blocks a second choice until then.
    mCaptain->CrewLevelChanged = 0;
    mSkillState = 2;
    // The chosen box stays open and shows as checked, because IsActive compares its index with
    // mChosenSkill.
    for (int i = 0; i < 3; ++i)
        if (i != n)
            mCheckBoxes[i]->Close(false);
    if (mPage->mScreen)
        mPage->mScreen->RefreshUnitCards();
    MarkDirty();
}

// The index counts the medals held, not the medal numbers. The description stays open until the
// next Fill closes it.
void FleetCaptainPanel::SelectMedal(int index)
{
    if (index < 0 || index >= mMedalCount)
        return;
    mSelectedMedal = index;
    mMedalDesc->Open(false);
    mMedalDesc->SetText(mMedalTexts[index].c_str(), "GUI\\Fleet\\Medals");
}

// Lays out the panel from top to bottom. Quads take absolute coordinates from mAbsRect, while
// child widgets are placed relative to the panel, hence the subtractions of r.Top below.
void FleetCaptainPanel::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    const GuiFont* large = CaptainLargeFont();
    const GuiFont* font = GuiDefaultFont();
    if (!large || !font)
        return;
    const float L = float(large->LineHeight()), D = float(font->LineHeight());
    // Each text takes the next batch number, and the branches that show nothing still take theirs
    // and hide it. This keeps every text in the same batch from one Refresh to the next, so no old
    // text stays visible.
    int t = 4;
    CaptainBatch(mQuads, t++)->SetText({r.Left, r.Top}, mTitle.c_str(), 0xFFFFFFFF, large);
    const GuiRect portrait{r.Left, r.Top + L + 4.0f, r.Left + 130.0f, r.Top + L + 134.0f};
    CaptainOutline(mQuads.At(3), portrait, fleet::FrameBlue);
    if (mPortrait)
        DrawImageStretched(mQuads.At(0), {portrait.Left + 1, portrait.Top + 1, portrait.Right - 1, portrait.Bottom - 1},
                           mPortrait, 0xFFFFFFFF, 65);
    else
        mQuads.At(0)->SetVisible(false);
    mTips[0] = portrait;
    CaptainBatch(mQuads, t++)
        ->SetMarkupText({r.Left + 140.0f, portrait.Top}, mNameLine.c_str(), CaptainPalette, 2, font);
    CaptainBatch(mQuads, t++)
        ->SetMarkupText({r.Left + 140.0f, portrait.Top + D + 2.0f}, mRankLine.c_str(), CaptainPalette, 2, font);
    // Starts below the name and rank lines and ends just under the portrait. With L 20 and D 14,
    // the portrait spans y 24 to 154, the name is at 24, the rank at 40, the description runs from
    // 68 to 160 and the bar lies at 166.
    mCaptDesc->SetRect({140.0f, L + 3.0f * D + 6.0f, r.Width() + 8.0f, L + 140.0f});
    const float barY = portrait.Bottom + 12.0f;
    mQuads.At(1)->SetQuad({r.Left - 5.0f, barY, r.Right - 4.0f, barY + 1.0f}, fleet::FrameBlue, nullptr);
    mQuads.At(1)->mMode = 66;
    mQuads.At(1)->Touch();
    float y = barY + 4.0f;
    CaptainBatch(mQuads, t++)->SetText({r.Left, y}, mCaptionSkills.c_str(), fleet::CaptionBlue, font);
    y += D;
    // Must keep the order of mSkills and of tooltip areas 1 to 3, since one index serves all of
    // them in the loop below.
    const std::string* captions[3] = {&mCaptionMilitary, &mCaptionScience, &mCaptionEngineering};
    // The widest caption sets the columns, so they line up in every language. At a width of 90 the
    // values start at 98, the check boxes at 120 and the note at 138 from the left edge.
    float widest = 0;
    for (const std::string* c : captions)
        widest = std::max(widest, float(font->TextWidth(c->c_str())));
    char value[16];
    for (int i = 0; i < 3; ++i) {
        const float ly = y + D * float(i);
        CaptainBatch(mQuads, t++)->SetText({r.Left, ly}, captions[i]->c_str(), 0xFFFFFFFF, font);
        std::snprintf(value, sizeof value, "%i", int(mSkills[i]));
        CaptainBatch(mQuads, t++)->SetText({r.Left + 8.0f + widest, ly}, value, fleet::PaleNumber, font);
        mTips[1 + i] = {r.Left, ly, r.Left + float(font->TextWidth(captions[i]->c_str())) + 10.0f, ly + D};
        const GuiPoint box{widest + 30.0f, ly - r.Top};
        mCheckBoxes[i]->SetPosition(box);
    }
    // The note disappears as soon as the point is spent, because the state is then 2 although
    // mOffered remains 1.
    if (mOffered && mSkillState == 1)
        CaptainBatch(mQuads, t++)
            ->SetFormattedText({r.Left + widest + 30.0f + 18.0f, y}, mSkillNote.c_str(), 0xFFC0A000, font,
                               std::max(r.Right - (r.Left + widest + 48.0f), 10.0f), '@');
    else
        CaptainBatch(mQuads, t++)->SetVisible(false);
    y += 3.0f * D;
    if (mMedalCount > 0) {
        const float lineY = y + 12.0f;
        mQuads.At(2)->SetQuad({r.Left - 5.0f, lineY, r.Right - 4.0f, lineY + 1.0f}, fleet::FrameBlue, nullptr);
        mQuads.At(2)->mMode = 66;
        mQuads.At(2)->Touch();
        CaptainBatch(mQuads, t++)->SetText({r.Left, lineY + 4.0f}, mCaptionMedals.c_str(), fleet::CaptionBlue, font);
        mTips[4] = {r.Left, lineY + 4.0f, r.Right, r.Bottom};
        const float top = lineY + 4.0f + D + 6.0f - r.Top;
        // Three medals to a row, with 5 between them. For buttons of 32 by 32, medal 4 falls in
        // column 1 of row 1, at x 43 and 37 below the top. The second bound keeps the index within
        // the 16 buttons.
        for (int i = 0; i < mMedalCount && i < MedalButtonCount; ++i) {
            const float w = mMedals[i]->mRect.Width(), h = mMedals[i]->mRect.Height();
            mMedals[i]->SetPosition({6.0f + float(i % 3) * (w + 5.0f), top + float(i / 3) * (h + 5.0f)});
        }
        mMedalDesc->SetRect({140.0f, top, r.Width() + 8.0f, r.Height() - 4.0f});
    } else {
        mQuads.At(2)->SetVisible(false);
        CaptainBatch(mQuads, t++)->SetVisible(false);
        // Empties the area so that the one of a previous captain with medals does not remain.
        mTips[4] = {};
    }
}

void FleetCaptainPanel::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    for (int i = 0; i < mQuads.Count(); ++i)
        if (mQuads.At(i)->mVisible)
            mQuads.At(i)->Draw();
}

// The areas in mTips are absolute, so the point is shifted by the panel's corner first. The first
// area that contains it wins, and outside all of them the tooltip is cleared.
void FleetCaptainPanel::GetTooltip(GuiPoint p, String& out)
{
    const GuiPoint abs{p.X + mAbsRect.Left, p.Y + mAbsRect.Top};
    const char* const ids[5] = {"fltt_CaptainInfo", "fltt_sklMilitary", "flltt_sklScience", "flltt_sklEngineer",
                                "fltt_MedalInfo"};
    for (int i = 0; i < 5; ++i)
        if (RectContains(mTips[i], abs)) {
            out.AssignCStr(TextTable.Find(ids[i]));
            return;
        }
    out.Clear();
}

// ---- crew items ---------------------------------------------------------------------------------------

FleetCrewItem::FleetCrewItem(UNpc* npc) : mNpc(npc)
{
    // Without an NPC the item is just the note, with a lower height, and the remaining fields stay
    // empty.
    if (!npc) {
        mNote = fleet::UpperText("fltcap_SINoMoreNPCs");
        mHeight = 40;
        return;
    }
    mNameLine = LabelLine("fltcap_SICapName", npc->Name());
    mRankLine = RankLine(npc);
    mDescription = Description(npc);
    mPortrait = PortraitTexture(npc->Face);
}

FleetCrewItem::~FleetCrewItem() = default;

float FleetCrewItem::Height() { return mHeight; }

// Rebuilds the quads from nothing each time, so the numbers used below hold: 0 frame, 1 portrait,
// 2 name, 3 rank, and then whatever the rich text adds.
void FleetCrewItem::Refresh()
{
    mDirty = 0;
    mQuads.Clear();
    const GuiRect& r = mRect;
    const GuiFont* font = GuiDefaultFont();
    if (!font)
        return;
    if (!mNpc) {
        mQuads.Add(NewGlyphBatch(128));
        mQuads.At(0)->SetText({r.Left, r.Top}, mNote.c_str(), fleet::HighlightBlue, CaptainLargeFont());
        return;
    }
    const float D = float(font->LineHeight());
    const GuiRect portrait{r.Left, r.Top + 4.0f, r.Left + 130.0f, r.Top + 134.0f};
    mQuads.Add(fleet::LineBatch(8));
    CaptainOutline(mQuads.At(0), portrait, fleet::FrameBlue);
    GuiQuads* image = mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan);
    if (mPortrait)
        DrawImageStretched(image, {portrait.Left + 1, portrait.Top + 1, portrait.Right - 1, portrait.Bottom - 1},
                           mPortrait, 0xFFFFFFFF, 65);
    else
        image->SetVisible(false);
    mQuads.Add(NewGlyphBatch(128));
    mQuads.At(2)->SetMarkupText({r.Left + 140.0f, r.Top + 4.0f}, mNameLine.c_str(), CaptainPalette, 2, font);
    mQuads.Add(NewGlyphBatch(128));
    mQuads.At(3)->SetMarkupText({r.Left + 140.0f, r.Top + 6.0f + D}, mRankLine.c_str(), CaptainPalette, 2, font);
    const float h = ParseRichText(&mQuads, {r.Left + 140.0f, r.Top + 4.0f + 3.0f * D}, r.Right - (r.Left + 140.0f),
                                  mDescription.c_str(), "GUI\\Fleet\\InfoPics", CaptainSmallFont(), CaptainSmallFont(),
                                  GuiRichText::Colours, 0, nullptr);
    // The item grows with its description but never shrinks below its present height; the initial
    // 134 is just the portrait with its top margin. With D 14 and a text 120 high it becomes 166.
    const float height = std::max(mHeight, 4.0f + 3.0f * D + h);
    // The list is told only of a real change. Another Refresh at the same width gives the same
    // height and so does not invalidate again.
    if (height != mHeight) {
        mHeight = height;
        Invalidate(true);
    }
}

void FleetCrewItem::Draw() { mQuads.Draw(); }

// ---- the page -----------------------------------------------------------------------------------------

FleetCaptainPage::FleetCaptainPage(GSFleet* screen)
    : GuiWidget("SI", nullptr, GuiRect{0, 0, 10, 10}, screen), mScreen(screen)
{
    const float W = float(screen->mWidth), H = float(screen->mHeight);
    GuiRect r{fleet::DisplayLeft, fleet::DisplayTop + fleet::Scaled(fleet::DisplayHeight, H), W - 28.0f, H - 18.0f};
    GuiSnapRect(r);
    SetRect(r);
    // The widget was made without a parent, so it is attached to the screen's children here.
    screen->mChildren->Attach(this);
    const char* const frame[9] = {"GUI\\Fleet\\ShipInfoTL", "GUI\\Fleet\\ShipInfoTM", "GUI\\Fleet\\ShipInfoTR",
                                  "GUI\\Fleet\\ShipInfoML", "GUI\\Fleet\\ShipInfoMM", "GUI\\Fleet\\ShipInfoMR",
                                  "GUI\\Fleet\\ShipInfoBL", "GUI\\Fleet\\ShipInfoBM", "GUI\\Fleet\\ShipInfoBR"};
    for (int i = 0; i < 9; ++i) {
        mFrameTextures[i] = GuiTexture(frame[i]);
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mTabs[0] = new FleetCaptainTab(this, 0);
    mTabs[1] = new FleetCaptainTab(this, 1);
    const float w = r.Width(), h = r.Height();
    // The panel and the crew list share this area, as only one of them is open at a time. The 20
    // left free on the right take the scroll bar: at a page width of 400 the area ends at 374 and
    // the bar at 394.
    const GuiRect inner{14, 24, w - 6 - 20, h - 6};
    mPanel = new FleetCaptainPanel(this, inner);
    mCrew = new GuiList("NPCs", this, inner, this);
    mCrew->mMultiSelect = 0;
    mCrewBar = new GuiScrollBar(2, "sbNPCs", this, {inner.Right, inner.Top, inner.Right + 20, inner.Bottom}, mCrew);
    mCrew->SetScrollBar(mCrewBar);
    mCrew->Close(false);
    mCrewBar->Close(false);
}

FleetCaptainPage::~FleetCaptainPage() = default;

// Must run again whenever the screen's ship changes, since the panel and the list hold what was
// read from the ship. Without a ship the list gets just the note.
void FleetCaptainPage::ShowCaptain()
{
    UShip* ship = mScreen->mShip;
    mPanel->Fill(CaptainOf(ship));
    mCrew->Clear();
    UEntity* captain = ship ? ship->Captain : nullptr;
    // Crew members are the NPCs among the ship's direct children. The captain is left out because
    // the first tab already shows him.
    if (ship)
        for (UEntity* child = ship->FirstChild(); child; child = child->NextSibling())
            if (child->IsKind(KindNpc) && child != captain)
                mCrew->AddItem(new FleetCrewItem(static_cast<UNpc*>(child)));
    if (mCrew->Count() == 0)
        mCrew->AddItem(new FleetCrewItem(nullptr));
    // SetTab does not skip the current tab, so this puts all three widgets in the right state even
    // if tab 0 was already set.
    SetTab(0);
}

// Tab 1 opens the crew list with its scroll bar; every other value opens the captain panel.
void FleetCaptainPage::SetTab(int tab)
{
    mTab = tab;
    if (tab == 1) {
        mPanel->Close(false);
        mCrew->Open(false);
        mCrewBar->Open(false);
    } else {
        mCrew->Close(false);
        mCrewBar->Close(false);
        mPanel->Open(false);
    }
}

void FleetCaptainPage::Refresh()
{
    mDirty = 0;
    GuiFrameTextures set;
    for (int i = 0; i < 9; ++i)
        set.Piece[i] = mFrameTextures[i];
    bool complete = true;
    // The middle piece, 4, may be missing. If another one is, the frame is not laid out and its
    // quads stay hidden as the constructor left them.
    for (int i = 0; i < 9; ++i)
        complete = complete && (i == 4 || set.Piece[i]);
    if (complete)
        DrawFrameInto(mFrame, set, mAbsRect, 0xFFFFFFFF, 65);
}

void FleetCaptainPage::DrawSelf(int layer)
{
    if (layer == 0)
        for (int i = 0; i < mFrame.Count(); ++i)
            if (mFrame.At(i)->mVisible)
                mFrame.At(i)->Draw();
}
