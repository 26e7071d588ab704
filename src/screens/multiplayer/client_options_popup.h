#pragma once
// ClientOptionsPopup ("ClientOptions"): the framed pop-up of the menu screens in which the player sets
// what the multiplayer client sends and uses: the player name, the face other players see, text and
// voice chat. It is a child of its menu screen, made once by ShowClientOptions and kept until the
// screen goes; while it is open the screen's main buttons and menu items are hidden. Load fills it
// from the multiplayer settings.
#include <cstdint>
#include <string>
#include <vector>

#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class GSMenuBase;
class GuiQuads;

class ClientOptionsPopup : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ClientOptionsPopup, GuiWidget)

    static constexpr float Width = 604, Height = 454;
    // The notification a closing pop-up sends its screen.
    static constexpr int ClosedNotification = 1;

    // Centred on the owner screen, closed.
    explicit ClientOptionsPopup(GSMenuBase* owner);
    ~ClientOptionsPopup() override;

    // The values of the multiplayer settings.
    void Load();
    void Open(bool animate) override;
    void Close(bool animate) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSMenuBase* mOwner = nullptr;
    std::string mPlayerName;
    int32_t mPlayerFace = 0;
    int32_t mChatEnabled = 0;
    int32_t mVoiceEnabled = 0;
    GuiQuadPair mBox;
    GuiQuads* mLines[5] = {};  // the caption, then one line per value
};

// Opens the client-options pop-up of the menu screen (made on first use) filled from the settings;
// nothing without a screen.
void ShowClientOptions(GSMenuBase* screen);
// The console's "mpoptions" opens it on the current menu screen.
void RegisterClientOptionsCommand();
