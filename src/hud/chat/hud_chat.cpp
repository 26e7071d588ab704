/*
 * Chat lines live in fixed slots: AddLine pushes texts and timers one slot on and writes slot 0,
 * Update ages them, Layout turns them into quads and Draw issues those quads. The quads do not
 * move with the texts, so a true result from AddLine or Update calls for Layout before the next
 * Draw. An empty Text marks a free slot throughout. Key and Escape drive the input box, whose text
 * leaves through SendChatMessage.
 */
#include "hud/chat/hud_chat.h"

#include <algorithm>

#include "game/network/client.h"
#include "game/network/server.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"

namespace {

constexpr float ShowTime = 15.0f, FadeTime = 2.0f;
constexpr float Left = 200.0f, Width = 500.0f;
constexpr uint32_t NameColour = 0xFF80C0FF, TextColour = 0xFFFFFFFF;

// The line's name batch, made when the line has none: a line keeps its batch for the screen's life,
// and whoever let it go (a device reset, a free) leaves the line able to be laid out again.
GuiQuads* NameBatch(HudChatLine& line)
{
    if (GuiQuads* batch = line.NameQuads.At(0))
        return batch;
    return line.NameQuads.AddIndexed(nullptr, NameColour, 0x45, 256, 384, GuiTriList);
}

// The line is no longer shown: its texts go, its name batch stays, hidden, for the next line.
void HideLine(HudChatLine& line)
{
    line.Text.clear();
    line.Name.clear();
    line.TextQuads.Clear();
    if (GuiQuads* batch = line.NameQuads.At(0))
        batch->SetVisible(false);
}

}  // namespace

void HudChat::Create(GSBase* screen, float screenHeight)
{
    GuiEditParams params = GuiDefaultEditParams;
    params.mFont = GuiDefaultFont();
    params.mMaxLength = MaxInput;
    mInput = new GuiEditBox(params, "ChatInput", nullptr, GuiRect{200, screenHeight - 160, 700, screenHeight - 140},
                            nullptr);
    mInput->mCharSet.SetType(8);
    mInput->SetCaption(">>");
    mInput->Close(false);
    if (screen)
        screen->mChildren->Attach(mInput);
    for (HudChatLine& line : mLines)
        NameBatch(line);
}

bool HudChat::AddLine(const char* text, const char* name)
{
    // Starts at the oldest slot, so each one is read before it is overwritten: 3 goes to 4, then 2
    // to 3, until slot 0 is free.
    for (int i = Lines - 1; i > 0; --i) {
        mLines[i].Text = std::move(mLines[i - 1].Text);
        mLines[i].Name = std::move(mLines[i - 1].Name);
        mLines[i].New = mLines[i - 1].New;
        mLines[i].TimeLeft = mLines[i - 1].TimeLeft;
    }
    HudChatLine& line = mLines[0];
    // A null or empty text still pushes the others on, but leaves a slot that Update, Layout and
    // Draw skip.
    line.Text = std::string(text ? text : "").substr(0, HudChatLine::MaxText);
    line.Name = std::string(name ? name : "").substr(0, HudChatLine::MaxName);
    line.New = 1;
    line.TimeLeft = ShowTime;
    return true;
}

bool HudChat::InputOpen() const { return mInput && mInput->mOpenState != GuiClosed; }

bool HudChat::InputFocused() const { return mInput && (mInput->mFlags & GuiFlagFocus) != 0; }

void HudChat::Key(bool team)
{
    if (!mInput)
        return;
    if (!InputOpen()) {
        mInput->Open(false);
        mInput->SetFocus();
        return;
    }
    if (InputFocused() && !mInput->Text().Empty()) {
        // Sent before the box is emptied, as the text passed on is the box's own. The box is not
        // closed here; Enter on the emptied box does that.
        SendChatMessage(mInput->Text().Text(), team);
        mInput->SetText("");
        return;
    }
    mInput->Close(false);
}

bool HudChat::Escape()
{
    if (!InputOpen() || !InputFocused())
        return false;
    mInput->SetText("");
    mInput->Close(false);
    return true;
}

bool HudChat::Update(float dt)
{
    if (InputOpen() && !InputFocused())
        mInput->Close(false);
    bool layout = false;
    for (HudChatLine& line : mLines) {
        if (line.Text.empty())
            continue;
        line.TimeLeft -= dt;
        if (line.TimeLeft > 0)
            continue;
        if (line.New) {
            line.New = 0;
            // Adding keeps the overshoot: a line at -0.1 s starts its fade with 1.9 s left.
            line.TimeLeft += FadeTime;
            layout = true;
        } else {
            // Needs no new layout: lines start with equal times, so the oldest goes first, and it
            // stands on top of the others.
            HideLine(line);
        }
    }
    return layout;
}

void HudChat::Layout(float screenHeight)
{
    const GuiFont* font = GuiDefaultFont();
    if (!font)
        return;
    float y = screenHeight - 160;
    // The mode outlives this call, so the previous value is put back after the loop; the return
    // for a missing font comes before the change.
    const int keptMode = TextLayoutMode();
    SetTextLayoutMode(0);
    for (HudChatLine& line : mLines) {
        if (line.Text.empty())
            continue;
        // Two seconds left give 1, one second 0.5; the clamp covers a long frame that used up the
        // fade as well.
        const float fade = std::max(line.TimeLeft, 0.0f) * 0.5f;
        const float w = float(font->TextWidth(line.Name.c_str()));
        const float width = Width - (w + 8);
        uint32_t colours[10];
        std::fill(std::begin(colours), std::end(colours), line.New ? TextColour : ScaleAlpha(TextColour, fade));
        const uint32_t nameColour = line.New ? NameColour : ScaleAlpha(NameColour, fade);
        GuiQuadList measure(true);
        const float height =
            GuiRichText::Parse(&measure, {0, 0}, width, line.Text.c_str(), "", font, font, colours, 0, nullptr);
        y -= height + 2;
        NameBatch(line)->SetText({Left, y}, line.Name.c_str(), nameColour, font);
        // The slot may still hold the quads of the line that stood here before AddLine moved the
        // texts.
        line.TextQuads.Clear();
        GuiRichText::Parse(&line.TextQuads, {Left + w + 8, y}, width, line.Text.c_str(), "", font, font, colours, 0,
                           nullptr);
    }
    SetTextLayoutMode(keptMode);
}

void HudChat::Draw()
{
    for (HudChatLine& line : mLines) {
        if (line.Text.empty())
            continue;
        line.NameQuads.Draw();
        line.TextQuads.Draw();
    }
}

void HudChat::ClearLines()
{
    for (HudChatLine& line : mLines) {
        HideLine(line);
        line.New = 0;
        line.TimeLeft = 0;
    }
}

void HudChat::Clear()
{
    ClearLines();
    if (!mInput)
        return;
    mInput->SetText("");
    mInput->Close(false);
}

void HudChat::Free()
{
    ClearLines();
    for (HudChatLine& line : mLines)
        line.NameQuads.Clear();
}

void SendChatMessage(const char* text, bool team)
{
    const int to = team ? -1 : 0;
    // The client goes first, so a line is sent at most once; with neither a client nor a suitable
    // server it is dropped.
    if (NetClient)
        NetClient->SendChat(to, text);
    else if (NetServer && !NetServer->Skirmish)
        NetServer->SendChat(to, text);
}
