#pragma once
// GSMainOptions: the options screen (screen 5), opened from the main menu and the in-game menu. Five
// titled boxes of options (rendering, render details, effects, sound, miscellaneous) edit a working
// copy of the settings; every change is applied at once to the device, the sound and the screens and
// becomes the live settings. OK writes them to the settings file (and says when a restart is needed),
// CANCEL puts back the settings the screen started from, DEFAULTS the built-in defaults of the options
// shown. Enter is OK and Escape CANCEL.
#include <cstdint>

#include "basic/core/settings.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"
#include "screens/options/option_controls.h"

class GuiCombo;
class GuiLabel;

// The quality presets 0 to 3: mesh quality, texture quality and the display flags they write.
struct QualityPreset {
    int32_t MeshQuality, TexQuality;
    uint32_t Flags;
};
inline constexpr QualityPreset QualityPresets[4] = {
    {1, 0, 0x00000000u}, {2, 1, 0x00003760u}, {2, 2, 0xFFFE7FFDu}, {2, 2, 0xFFFEFFFFu}};

class GSMainOptions : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMainOptions, GSMenuBase)

    static constexpr int FlagOptions = 16;

    explicit GSMainOptions(GuiEventQueue* queue);
    ~GSMainOptions() override;

    void BuildFrame() override;
    void Layout() override;
    void BuildMenu() override;
    void OnMenuItem(int index) override;
    void Draw(int layer) override;
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void OnCheckBoxChanged(GuiWidget* option) override;

    // The working copy into the controls, without notifications.
    void ShowValues();
    // Applies the working copy (compared with the live settings), then makes it the live settings.
    void ApplySettings();
    void OnValueChanged(GuiObject* sender);
    void SetPreset(int preset);
    void RestoreDefaults();
    // OK: saves the live settings, tells about a needed restart and leaves the screen.
    void Accept();
    // CANCEL: the settings the screen started from come back; nothing is saved.
    void Cancel();

    SettingsRecord mWork{};
    SettingsRecord mSaved{};
    uint8_t mGameRestart = 0;
    uint8_t mSceneRestart = 0;
    String mOnText, mOffText;
    BoxTitle* mBoxRendering = nullptr;
    BoxTitle* mBoxDetails = nullptr;
    BoxTitle* mBoxEffects = nullptr;
    BoxTitle* mBoxSound = nullptr;
    BoxTitle* mBoxMisc = nullptr;
    OptionRow* mDispRes = nullptr;
    OptionRow* mDispMode = nullptr;  // full screen or a window (Display_Mode 1 or 2)
    OptionRow* mQuality = nullptr;
    OptionRow* mDXVer = nullptr;
    OptionSlider* mGamma = nullptr;
    OptionGroup* mTexQuality = nullptr;
    OptionGroup* mModelDetail = nullptr;
    GuiCombo* mFlagOptions[FlagOptions] = {};  // one per Display_Flags bit
    GuiCombo* mSoundEnabled = nullptr;
    OptionSlider* mVolumes[4] = {};  // sound groups 0 (effects), 1 (dialogue) and 3 (music)
    GuiCombo* mWarnings = nullptr;
    OptionGroup* mTooltipLevel = nullptr;
    GuiCombo* mTutorials = nullptr;
    GuiCombo* mSubtitles = nullptr;
    GuiCombo* mCamTurn = nullptr;
    GuiQuadPair* mPageBack = nullptr;

private:
    GuiCombo* AddOnOff(const GuiRect& rect, const char* captionId);
    void MarkCustom();
};
