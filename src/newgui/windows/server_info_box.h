#pragma once
// ServerInfoBox ("SrvInfo"): the framed box of the multiplayer menu screens that shows, in rich text,
// what this machine does on the network: the game it hosts or the server it is connected to, the
// state of the game there, the connection with its retries and ping, and the master server's state.
// Without network information it shows the owning screen's prefix and body. The text is composed
// every frame and laid out again only when it changed.
#include <string>

#include "basic/core/string.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class GSBase;
class GuiQuads;
class GuiRichText;

class ServerInfoBox : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ServerInfoBox, GuiWidget)

    ServerInfoBox(GSBase* screen, const GuiRect& rect);
    ~ServerInfoBox() override;

    void BuildFrame();
    // The text as the network state gives it now (upper case).
    std::string Compose() const;

    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSBase* mOwner = nullptr;
    String mShownText;
    String mPrefix;
    String mBody;
    GuiRichText* mText = nullptr;
    GuiQuadPair mBoxQuads;
    GuiQuads* mLineQuads = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    int mRebuilds = 0;  // how often the rich text was laid out
};
