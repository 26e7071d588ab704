/*
 * Shows the game's options and applies a change as soon as it is made. The page works on mWork: a
 * widget's event writes its value there, and ApplySettings compares it with the live Settings,
 * passes the differences to the device, sound and screens, and then copies it over. Accept
 * therefore has just to save what is already live, while Cancel applies mSaved, the copy taken
 * when the page was built. Changes that need a restart raise a flag, which Accept reports.
 * ShowValues goes the other way, from mWork to the widgets.
 */
#include "screens/options/gs_main_options.h"

#include <cmath>
#include <string>

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "engine/fx/engine_fx.h"
#include "engine/sound/sound_table.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"

namespace {

// Compared with the low byte of the key in OnPress.
constexpr uint32_t OptionsKeyEnter = 13, OptionsKeyEscape = 27;

// The caption of each Display_Flags bit's on/off option.
const char* const FlagCaptions[GSMainOptions::FlagOptions] = {
    "mocap_Trilinear",      "mocap_Anisotropic", "mocap_Reflection", "mocap_BumpAndSpecular",
    "mocap_Shadows",        "mocap_BkgStars",    "mocap_BkgConst",   "mocap_FogVolumes",
    "mocap_HDLens",         "mocap_StripDraw",   "mocap_ShipComb",   "mocap_Particle",
    "mocap_RotatingCanons", "mocap_ShipDmg",     "mocap_PlanetGlow", "mocap_FSGlow"};

// The display resolutions of the resolution row.
constexpr int32_t Resolutions[4][2] = {{1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};

std::string Get(const char* id) { return TextTable.Get(id); }

// What the adapter supports: without a device every option is offered.
uint32_t AdapterCaps(uint32_t adapter) { return DS && DS->D3D ? DSpace::GetAdapterCaps(DS->D3D, adapter) : ~0u; }

}  // namespace

GSMainOptions::GSMainOptions(GuiEventQueue* queue) : GSMenuBase(queue, "GSMainOptions")
{
    mItemCount = 3;
    mItemCaptions[0].AssignCStr(TextTable.Find("mocap_OK"));
    mItemCaptions[1].AssignCStr(TextTable.Find("mocap_CANCEL"));
    mItemCaptions[2].AssignCStr(TextTable.Find("mocap_DEFAULTS"));
    mTitleText.AssignCStr(TextTable.Find("mocap_Title"));
    mLeftMode = mRightMode = 0;
    // AddOnOff uses both texts for its selectors, so they must be set before the menu is built.
    mOnText.AssignCStr(TextTable.Get("mocap_ON"));
    mOffText.AssignCStr(TextTable.Get("mocap_OFF"));
    Refresh();
}

GSMainOptions::~GSMainOptions()
{
    // The back and the title boxes are made without a parent and belong to this screen; the rows,
    // sliders and selectors are made with the screen as parent and are not deleted here.
    delete mPageBack;
    delete mBoxRendering;
    delete mBoxDetails;
    delete mBoxEffects;
    delete mBoxSound;
    delete mBoxMisc;
}

void GSMainOptions::BuildFrame()
{
    GSMenuBase::BuildFrame();
    // Layout and Draw test for null, so they may run before this.
    if (!mPageBack)
        mPageBack = new GuiQuadPair;
}

void GSMainOptions::Layout()
{
    GSMenuBase::Layout();
    if (mPageBack)
        mPageBack->Set({mContent.Left + 4, mContent.Top + 4, mContent.Right - 4, mContent.Bottom - 4}, 0xFF5C84AE,
                       0xBF000000);
}

GuiCombo* GSMainOptions::AddOnOff(const GuiRect& rect, const char* captionId)
{
    auto* combo = new GuiCombo(this, rect, 50, Get(captionId).c_str(), false, nullptr);
    // Off is added first and on second, so index 1 means on; OnCheckBoxChanged and ShowValues
    // depend on this order.
    combo->AddItem(mOffText.Text());
    combo->AddItem(mOnText.Text());
    return combo;
}

void GSMainOptions::BuildMenu()
{
    GSMenuBase::BuildMenu();
    if (mBoxRendering)
        return;  // the page is built once
    const float X1 = mContent.Left, Y1 = mContent.Top, X2 = mContent.Right, Y2 = mContent.Bottom;
    // The left box takes 0.692 of the width less margins, rounded to a whole number: a content
    // width of 1000 gives 0.692 * 976 = 675.4, so L is 675. The box ends at X1 + 687 and the right
    // column starts 8 further, at X1 + 695.
    const float L = std::floor(0.692f * (X2 - X1 - 24) + 0.5f);
    const GuiFont* small = FontSmall;
    auto label = [&](const char* id, float x, float y) {
        GuiLabel::Init(this, Get(id).c_str(), small, {x, y}, 0xFFFFFFFF, false);
    };

    mBoxRendering = new BoxTitle({X1 + 12, Y1 + 12, X1 + 12 + L, Y2 - 12}, Get("mocap_Rendering").c_str());
    label("mocap_DXVer", X1 + 20, Y1 + 52);
    mDXVer = new OptionRow("ocDXVer", this, {X1 + 200, Y1 + 50}, {Get("mocap_DXVerAuto"), Get("mocap_DXVerForce8")});
    label("mocap_DispRes", X1 + 20, Y1 + 82);
    // The order of the choices must match the Resolutions table and the index chosen in
    // ShowValues. The row has to exist before the display mode row, which is placed 16 from its
    // right edge.
    mDispRes =
        new OptionRow("ocDispRes", this, {X1 + 200, Y1 + 80}, {"1024x768", "1280x960", "1280x1024", "1600x1200"});
    // Full screen or a window, beside the resolution (the game takes it at its next start).
    mDispMode = new OptionRow("ocDispMode", this, {mDispRes->mRect.Right + 16, Y1 + 80},
                              {Get("mocap_DispModeFull"), Get("mocap_DispModeWindow")});
    label("mocap_Gamma", X1 + 20, Y1 + 106);
    mGamma = new OptionSlider("osGamma", this, {X1 + 200, Y1 + 104, X1 + 400, Y1 + 115});
    label("mocap_Quality", X1 + 20, Y1 + 130);
    // The first four choices are the presets 0 to 3; the fifth, 4, is the custom state that
    // MarkCustom selects.
    mQuality = new OptionRow(
        "ocQuality", this, {X1 + 200, Y1 + 128},
        {Get("mocap_QtyLow"), Get("mocap_QtyMed"), Get("mocap_QtyHi"), Get("mocap_QtyAll"), Get("mocap_QtyCustom")});

    // Render details: the left half of the rendering box below the quality row.
    mBoxDetails = new BoxTitle({X1 + 20, Y1 + 156, X1 + 8 + L / 2, Y2 - 20}, Get("mocap_RenDetails").c_str());
    const float dl = X1 + 28, dr = X1 + L / 2;
    mTexQuality = new OptionGroup("ocTexQty", this, {dl, Y1 + 194, dr, Y1 + 232}, Get("mocap_TexQty").c_str(),
                                  {Get("mocap_QtyLow"), Get("mocap_QtyMed"), Get("mocap_QtyHi")});
    // The numbers are bits of Display_Flags, which index both mFlagOptions and FlagCaptions.
    const int detailBits[5] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        const float y = Y1 + 240 + 24 * float(i);
        mFlagOptions[detailBits[i]] = AddOnOff({dl, y, dr, y + 18}, FlagCaptions[detailBits[i]]);
    }
    mModelDetail = new OptionGroup("ocModelDtl", this, {dl, Y1 + 368, dr, Y1 + 406}, Get("mocap_ModelDtl").c_str(),
                                   {Get("mocap_QtyLow"), Get("mocap_QtyHi")});
    mFlagOptions[12] = AddOnOff({dl, Y1 + 414, dr, Y1 + 432}, FlagCaptions[12]);

    // Effects: the right half.
    mBoxEffects = new BoxTitle({X1 + 16 + L / 2, Y1 + 156, X1 + 4 + L, Y2 - 20}, Get("mocap_Effects").c_str());
    const float el = X1 + 24 + L / 2, er = X1 + 4 + L - 8;
    // The list sets the order on the screen, not the order of the bits. Together with detailBits
    // and bit 12 it covers bits 0 to 15 once each, so a bit moved from one list to another must
    // leave the first.
    const int effectBits[10] = {5, 6, 14, 7, 8, 9, 10, 13, 11, 15};
    for (int i = 0; i < 10; ++i) {
        const float y = Y1 + 194 + 24 * float(i);
        mFlagOptions[effectBits[i]] = AddOnOff({el, y, er, y + 18}, FlagCaptions[effectBits[i]]);
    }

    // Sound and miscellaneous: the right column.
    mBoxSound = new BoxTitle({X1 + 20 + L, Y1 + 23, X2 - 12, Y1 + 193}, Get("mocap_SoundFrame").c_str());
    const float sl = X1 + 28 + L, sr = X2 - 20;
    mSoundEnabled = AddOnOff({sl, Y1 + 61, sr, Y1 + 79}, "mocap_SoundEnab");
    // The index is the sound group. Group 2 has no slider, so its entry in mVolumes is left unset
    // and users of that array test for null.
    const char* const volumeIds[4] = {"mocap_SndEfxVol", "mocap_SndDlgVol", nullptr, "mocap_SndMusicVol"};
    const char* const volumeNames[4] = {"osSndEfxVol", "osSndDlgVol", nullptr, "osSndMusicVol"};
    float vy = Y1 + 91;
    for (int g = 0; g < 4; ++g) {
        // Skipped before vy moves on, so the gap in the groups leaves no gap on the screen: the
        // three sliders stand at Y1 + 91, 115 and 139.
        if (!volumeIds[g])
            continue;
        label(volumeIds[g], sl, vy + 2);
        mVolumes[g] = new OptionSlider(volumeNames[g], this, {sl + 150, vy, sr, vy + 11});
        vy += 24;
    }
    mWarnings = AddOnOff({sl, Y1 + 165, sr, Y1 + 183}, "mocap_WarningsSndEnab");
    mBoxMisc = new BoxTitle({X1 + 20 + L, Y1 + 201, X2 - 12, Y1 + 359}, Get("mocap_Misc").c_str());
    mTooltipLevel = new OptionGroup("opTooltips", this, {sl, Y1 + 239, sr, Y1 + 277}, Get("mocap_TTLevel").c_str(),
                                    {Get("mocap_tt_none"), Get("mocap_tt_brief"), Get("mocap_tt_detailed")});
    mTutorials = AddOnOff({sl, Y1 + 285, sr, Y1 + 303}, "mocap_Tutorials");
    mSubtitles = AddOnOff({sl, Y1 + 309, sr, Y1 + 327}, "mocap_Subtitles");
    mCamTurn = AddOnOff({sl, Y1 + 333, sr, Y1 + 351}, "mocap_CamTurnToSelected");

    // Both copies are taken before ShowValues, which reads mWork; mSaved then stays as it is for
    // Cancel.
    mWork = mSaved = Settings;
    ShowValues();
}

void GSMainOptions::ShowValues()
{
    const SettingsRecord& w = mWork;
    // The height picks the row because the width cannot: 1280 belongs to both 960 and 1024. An
    // unlisted height shows the first row.
    mDispRes->Select(w.Display_Height == 960 ? 1 : w.Display_Height == 1024 ? 2 : w.Display_Height == 1200 ? 3 : 0);
    mDispMode->Select(w.Display_Mode == 2 ? 1 : 0);
    // The slider's scale is shifted by 0.5 from the gamma: a gamma of 1.0 stands at 0.5.
    // OnValueChanged adds the 0.5 back.
    mGamma->SetValue(w.Display_Gamma - 0.5f);
    mQuality->Select(w.Display_Preset);
    mDXVer->Select(w.Display_ForceDX8);
    mTexQuality->Select(w.Display_TexQuality);
    // MeshQuality counts from 1 and the choices from 0; OnValueChanged adds the 1 again.
    mModelDetail->Select(w.Display_MeshQuality - 1);
    const uint32_t caps = AdapterCaps(uint32_t(w.Display_Adapter));
    for (int bit = 0; bit < FlagOptions; ++bit) {
        if (!mFlagOptions[bit])
            continue;
        const uint32_t mask = 1u << bit;
        // An option the adapter lacks is hidden and shown as off, but its bit in mWork is left
        // alone.
        mFlagOptions[bit]->SetVisible((caps & mask) != 0);
        mFlagOptions[bit]->SetSelected((caps & mask) && (w.Display_Flags & mask) ? 1 : 0);
    }
    mSoundEnabled->SetSelected(w.Sound_Enabled != 0 ? 1 : 0);
    for (int g = 0; g < 4; ++g)
        if (mVolumes[g])
            mVolumes[g]->SetValue(w.Sound_Levels[g]);
    mWarnings->SetSelected(w.Sound_WarningsEnabled != 0 ? 1 : 0);
    mTooltipLevel->Select(w.Misc_TooltipLevel);
    mTutorials->SetSelected(w.Misc_Tutorials != 0 ? 1 : 0);
    mSubtitles->SetSelected(w.Misc_Subtitles != 0 ? 1 : 0);
    mCamTurn->SetSelected(w.Misc_CamTurnToSelected != 0 ? 1 : 0);
}

void GSMainOptions::ApplySettings()
{
    // The live record keeps the former values until the last line, so the tests in between can
    // tell what has changed.
    SettingsRecord& live = Settings;
    const SettingsRecord& w = mWork;
    const uint32_t caps = AdapterCaps(uint32_t(w.Display_Adapter));
    if (w.Display_Width != live.Display_Width || w.Display_TripleHead != live.Display_TripleHead ||
        w.Display_ForceDX8 != live.Display_ForceDX8 || w.Display_Mode != live.Display_Mode)
        mGameRestart = 1;
    // Raised here and reported by Accept; the change itself is stored at once.
    if (w.Display_MeshQuality != live.Display_MeshQuality || w.Display_TexQuality != live.Display_TexQuality)
        mSceneRestart = 1;
    if (DS) {
        for (uint32_t stage = 0; stage < 2; ++stage) {
            // The filters are set for both stages at each call, without a comparison: bit 0
            // chooses the mip filter and bit 1 the texture filter.
            DS->SetMipFilter(stage, (w.Display_Flags & 0x1) ? 2 : 1);
            DS->SetFilter(stage, (w.Display_Flags & 0x2) ? 3 : 2);
        }
    }
    const bool battle = TheGameState && TheGameState->Battle;
    const bool system = TheGameState && TheGameState->SystemView;
    // These four features have a switch in the device. A bit the adapter lacks or that has not
    // changed is skipped. With 0x10 set in the live flags and clear in mWork, bit 4 goes on with
    // on = false and turns ShadowMaps off.
    for (int bit : {2, 3, 4, 15}) {
        const uint32_t mask = 1u << bit;
        if (!(caps & mask) || (w.Display_Flags & mask) == (live.Display_Flags & mask))
            continue;
        const bool on = (w.Display_Flags & mask) != 0;
        if (DS) {
            if (bit == 2) {
                DS->BumpMapping = on;
                // The fixed-function way is used just where the device has no shader support.
                DS->FixedFunctionBump = on && !DS->ShaderSupport;
            } else if (bit == 3) {
                DS->FourTextureShaders = on;
            } else if (bit == 4) {
                DS->ShadowMaps = on;
            } else {
                DS->RenderTargetEffects = on;
            }
        }
        // Bits 2 and 4 ask for a scene restart while there is a battle, bit 3 while there is a
        // system view; otherwise the change raises no notice.
        if (((bit == 2 || bit == 4) && battle) || (bit == 3 && system))
            mSceneRestart = 1;
        // The render targets follow the switch at once, so bit 15 needs no restart flag.
        if (bit == 15 && TheGame)
            TheGame->CreateRenderTargets(on);
    }
    if (w.Display_Gamma != live.Display_Gamma && DS)
        DS->SetGamma(w.Display_Gamma);
    EngineFx* fx = TheGame ? TheGame->Fx : nullptr;
    if (w.Sound_Enabled == 0 && fx && fx->Sounds)
        fx->Sounds->PauseAll(true, false);
    // Five groups, although the page has sliders for three: RestoreDefaults and Cancel can change
    // the other levels as well.
    for (int g = 0; g < 5; ++g)
        if (w.Sound_Levels[g] != live.Sound_Levels[g] && fx)
            fx->SetGroupVolume(g, w.Sound_Levels[g]);
    if (w.Misc_TooltipLevel != live.Misc_TooltipLevel) {
        // The current screen and the tactical screen are told separately, since the tactical one
        // may exist without being current.
        if (CurrentScreen)
            CurrentScreen->SetTooltipMode(w.Misc_TooltipLevel);
        if (TacticalScreen)
            TacticalScreen->SetTooltipMode(w.Misc_TooltipLevel);
    }
    // Has to stay last: copied earlier, the comparisons above would find no difference and nothing
    // would reach the device.
    live = w;
}

// Called when a detail that belongs to a preset is changed by hand, since the values may no longer
// match one. Resolution, gamma, sound and the miscellaneous options do not belong to the presets
// and leave the quality row alone.
void GSMainOptions::MarkCustom()
{
    mWork.Display_Preset = 4;
    mQuality->Select(4);
}

void GSMainOptions::OnValueChanged(GuiObject* sender)
{
    SettingsRecord& w = mWork;
    if (sender == mDispRes) {
        const int e = mDispRes->mSelected;
        // Guards the index into Resolutions, also against a row with nothing selected.
        if (e < 0 || e > 3)
            return;
        w.Display_Width = Resolutions[e][0];
        w.Display_Height = Resolutions[e][1];
    } else if (sender == mDispMode) {
        // Full screen keeps the colour depth it had (0 or 1); a window is 2.
        if (mDispMode->mSelected == 1)
            w.Display_Mode = 2;
        else if (w.Display_Mode == 2)
            w.Display_Mode = 1;
    } else if (sender == mGamma) {
        w.Display_Gamma = mGamma->Value() + 0.5f;
    } else if (sender == mQuality) {
        // Choosing the custom entry itself changes nothing. SetPreset applies the settings on its
        // own, hence the return without the common call below.
        if (mQuality->mSelected <= 3)
            SetPreset(mQuality->mSelected);
        return;
    } else if (sender == mDXVer) {
        w.Display_ForceDX8 = mDXVer->mSelected;
    } else if (sender == mTexQuality || sender == mModelDetail) {
        if (sender == mTexQuality)
            w.Display_TexQuality = mTexQuality->mSelected;
        else
            w.Display_MeshQuality = mModelDetail->mSelected + 1;
        // Before ApplySettings, so that the custom mark reaches the live settings together with
        // the changed detail.
        MarkCustom();
    } else if (sender == mTooltipLevel) {
        w.Misc_TooltipLevel = mTooltipLevel->mSelected;
    } else {
        bool volume = false;
        for (int g = 0; g < 4; ++g)
            if (mVolumes[g] && sender == mVolumes[g]) {
                w.Sound_Levels[g] = mVolumes[g]->Value();
                volume = true;
            }
        // A sender that is none of the page's rows or sliders causes no apply.
        if (!volume)
            return;
    }
    ApplySettings();
}

bool GSMainOptions::OnNotify(GuiObject* sender, int id, intptr_t)
{
    // Rows, groups and sliders report through these two events; the on/off selectors arrive at
    // OnCheckBoxChanged instead.
    if (id == OptionChoiceChanged() || id == OptionSliderChanged())
        OnValueChanged(sender);
    return true;
}

void GSMainOptions::OnCheckBoxChanged(GuiWidget* option)
{
    // The cast relies on the senders being the selectors made by AddOnOff.
    auto* combo = static_cast<GuiCombo*>(option);
    const int on = combo && combo->mSelected == 1 ? 1 : 0;
    SettingsRecord& w = mWork;
    for (int bit = 0; bit < FlagOptions; ++bit)
        if (option == mFlagOptions[bit]) {
            // Just the one bit is changed, so the other flags keep their state, hidden options
            // included: with bit 4, 0x13 becomes 0x03 when switched off.
            if (on)
                w.Display_Flags |= 1u << bit;
            else
                w.Display_Flags &= ~(1u << bit);
            MarkCustom();
            ApplySettings();
            return;
        }
    if (option == mSoundEnabled)
        w.Sound_Enabled = on;
    else if (option == mWarnings)
        w.Sound_WarningsEnabled = on;
    else if (option == mTutorials)
        w.Misc_Tutorials = on;
    else if (option == mSubtitles)
        w.Misc_Subtitles = on;
    else if (option == mCamTurn)
        w.Misc_CamTurnToSelected = on;
    else
        return;
    ApplySettings();
}

void GSMainOptions::SetPreset(int preset)
{
    // Keeps the index within QualityPresets; the custom value 4 has no entry there.
    if (preset < 0 || preset > 3)
        return;
    mWork.Display_Preset = preset;
    mWork.Display_MeshQuality = QualityPresets[preset].MeshQuality;
    mWork.Display_TexQuality = QualityPresets[preset].TexQuality;
    mWork.Display_Flags = QualityPresets[preset].Flags;
    // The details on the page must follow the preset, so they are redrawn from mWork before it is
    // applied.
    ShowValues();
    ApplySettings();
}

void GSMainOptions::RestoreDefaults()
{
    const SettingsRecord& d = SettingsDefaults;
    SettingsRecord& w = mWork;
    // Copied field by field, so a value of the record that is not listed here keeps what mWork
    // holds. A new option on the page has to be added to this list to be reset.
    w.Display_ForceDX8 = d.Display_ForceDX8;
    w.Display_Adapter = d.Display_Adapter;
    w.Display_Width = d.Display_Width;
    w.Display_Height = d.Display_Height;
    w.Display_Mode = d.Display_Mode;
    w.Display_TripleHead = d.Display_TripleHead;
    w.Display_Preset = d.Display_Preset;
    w.Display_MeshQuality = d.Display_MeshQuality;
    w.Display_TexQuality = d.Display_TexQuality;
    w.Display_Flags = d.Display_Flags;
    w.Display_Gamma = d.Display_Gamma;
    for (int i = 0; i < 16; ++i)
        w.Sound_Driver[i] = d.Sound_Driver[i];
    w.Sound_Enabled = d.Sound_Enabled;
    w.Sound_WarningsEnabled = d.Sound_WarningsEnabled;
    for (int g = 0; g < 5; ++g)
        w.Sound_Levels[g] = d.Sound_Levels[g];
    w.Misc_TooltipLevel = d.Misc_TooltipLevel;
    w.Misc_Tutorials = d.Misc_Tutorials;
    w.Misc_Subtitles = d.Misc_Subtitles;
    w.Misc_CamTurnToSelected = d.Misc_CamTurnToSelected;
    ShowValues();
    ApplySettings();
}

void GSMainOptions::Accept()
{
    // ApplySettings has already made the choices live, so there is nothing to copy before saving.
    Settings.Save(true, true, true, false);
    if (TheGame) {
        // One notice at most: a restart of the game outranks a restart of the scene.
        if (mGameRestart)
            TheGame->ShowModalText(TextTable.Get("mocap_GameRestartNeeded"), 0);
        else if (mSceneRestart)
            TheGame->ShowModalText(TextTable.Get("mocap_SceneRestartNeeded"), 0);
    }
    if (TheGameState)
        TheGameState->PopMode();
}

void GSMainOptions::Cancel()
{
    mWork = mSaved;
    // Undoing goes through the same comparison as a change, so the device, volumes and tooltips
    // return to their former values as well. Nothing is saved and no restart notice appears.
    ApplySettings();
    if (TheGameState)
        TheGameState->PopMode();
}

void GSMainOptions::OnMenuItem(int index)
{
    if (index == 0)
        Accept();
    else if (index == 1)
        Cancel();
    else if (index == 2)
        RestoreDefaults();
}

bool GSMainOptions::OnPress(GuiPoint, uint32_t key, int modifiers)
{
    const uint32_t code = key & 0xFF;
    // Other keys, and these two with modifier bit 4 or 8, are reported as not handled.
    if ((code != OptionsKeyEnter && code != OptionsKeyEscape) || (modifiers & (4 | 8)))
        return false;
    if (code == OptionsKeyEnter)
        Accept();
    else
        Cancel();
    return true;
}

void GSMainOptions::Draw(int layer)
{
    GSMenuBase::Draw(layer);
    if (layer != 0)
        return;
    // The back is drawn before the boxes, so that their frames and titles stand on top of it.
    if (mPageBack)
        mPageBack->Draw();
    for (BoxTitle* box : {mBoxEffects, mBoxRendering, mBoxDetails, mBoxSound, mBoxMisc})
        if (box)
            box->Draw();
}
