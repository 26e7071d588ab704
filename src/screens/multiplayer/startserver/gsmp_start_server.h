#pragma once
// GSMP_StartServer: the screen (mode 10) on which a player sets up the server he hosts: on the local
// network or announced on the internet, its name and description, an optional password typed twice,
// the port and the most players. Starting stores the values in the settings and starts the server,
// which leads to the game options screen (mode 11). The screen is made on its first showing and kept;
// its fields are filled from the settings when it is built.
#include <cstdint>
#include <string>

#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_menu_base.h"

class GuiCombo;
class GuiQuads;
class GuiValueEditor;
class GuiWidget;
struct ServerStartFailure;

class GSMP_StartServer : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_StartServer, GSMenuBase)

    static constexpr int OptionCount = 8;

    explicit GSMP_StartServer(GuiEventQueue* queue);
    ~GSMP_StartServer() override;

    // The kept screen, made and registered when missing, activated; the game options screen's list
    // is rebuilt at its next showing.
    static GSMP_StartServer* ShowScreen();

    // The client options pop-up's closing gives the fields back their enabled states.
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // Escape is Back (not while the client options are open).
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void Layout() override;
    // The password-use selector enables or disables both password fields.
    void OnCheckBoxChanged(GuiWidget* widget) override;
    void OnButton(int index) override;
    // 0 starts the server, 1 opens the client options.
    void OnMenuItem(int index) override;
    void BuildFrame() override;
    void BuildMenu() override;

    // Every field holds a valid value.
    bool AllValuesValid();
    // Checks the passwords, stores the values and starts the server; false when a check refused it or
    // the server could not start.
    bool StartServer();
    // What the host reads when the server could not start: the port another program holds, or the
    // key file's problem as the log has it (the file, what is wrong, what to do).
    static std::string StartFailureText(const ServerStartFailure& failure);
    void SaveWidgetStates();
    void RestoreWidgetStates();

    GuiCombo* mServerType = nullptr;
    GuiValueEditor* mName = nullptr;
    GuiValueEditor* mDescription = nullptr;
    GuiCombo* mUsePassword = nullptr;
    GuiValueEditor* mPassword = nullptr;
    GuiValueEditor* mConfirm = nullptr;
    GuiValueEditor* mPort = nullptr;
    GuiValueEditor* mMaxPlayers = nullptr;
    GuiWidget* mOptions[OptionCount] = {};
    uint8_t mSavedStates[OptionCount] = {};
    GuiQuadPair mBack;
    GuiQuads* mLines = nullptr;
};

// The kept start-server screen once made, else none.
extern GSMP_StartServer* StartServerScreen;
