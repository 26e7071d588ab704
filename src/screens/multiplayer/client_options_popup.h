#pragma once
// ClientOptionsPopup ("ClientOptions"): the framed pop-up of the menu screens in which the player sets
// what the multiplayer client sends and uses: the player name, the face other players see, voice chat
// with its volume and a test of the voice set-up, text chat, and fixed local ports for the game and
// for the master-server connection. A menu screen makes it once (ShowClientOptions) and keeps it;
// every Open fills it from the settings again, so Cancel drops every change, and OK stores them.
// While it is open the screen's main buttons and menu items are hidden.
#include <cstdint>

#include "screens/popups/gui_popup.h"

class GSMenuBase;
class GuiCombo;
class GuiEditBox;
class GuiLabel;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;
class GuiValueEditor;
class NpcChooserPopup;
class PopupSimpleButton;

class ClientOptionsPopup : public GuiPopup {
public:
    GUI_DECLARE_TYPE(ClientOptionsPopup, GuiPopup)

    static constexpr float Width = 604, Height = 454;
    static constexpr int MaxName = 12;  // typing stops there

    // Centred on the owner screen, closed.
    explicit ClientOptionsPopup(GSMenuBase* owner);
    ~ClientOptionsPopup() override;

    // The widgets from the multiplayer settings.
    void Load();
    // The widgets into the settings, which are saved; false (nothing stored) while the name is not
    // one that may be sent.
    bool Store();
    void Open(bool animate) override;
    void Close(bool animate) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSMenuBase* mMenu = nullptr;
    GuiEditBox* mName = nullptr;
    GuiLabel* mNameLabel = nullptr;
    NpcChooserPopup* mFace = nullptr;
    GuiCombo* mVoice = nullptr;
    GuiCombo* mChat = nullptr;
    GuiCombo* mCustomPort = nullptr;
    GuiValueEditor* mPort = nullptr;
    GuiCombo* mCustomMasterPort = nullptr;
    GuiValueEditor* mMasterPort = nullptr;
    GuiScrollBar* mVolume = nullptr;
    GuiLabel* mVolumeLabel = nullptr;
    PopupSimpleButton* mTestVoice = nullptr;
    OkCancelBar* mBar = nullptr;
    GuiQuads* mSeparator = nullptr;
    GuiQuadList* mVolumeFrame = nullptr;
};

// Opens the client-options pop-up of the menu screen (made on first use) filled from the settings;
// nothing without a screen.
void ShowClientOptions(GSMenuBase* screen);
// The console's "mpoptions" opens it on the current menu screen.
void RegisterClientOptionsCommand();
