// The mission's count-down box at the right edge of the battle: it slides in when a count-down starts
// and out when it has run out, shows the remaining minutes and seconds, and blinks during the last
// minute.
#include <algorithm>
#include <cstdio>

#include "basic/app/dapplication.h"
#include "game/network/net_base.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_resources.h"
#include "script/text/text_table.h"
#include "tactical/services/mission_timer.h"

namespace {
// Scales the alpha of a colour.
uint32_t WithAlpha(uint32_t colour, float alpha)
{
    const auto a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * float(colour >> 24));
    return (a << 24) | (colour & 0x00FFFFFFu);
}
// The session of the network game this program takes part in, or none.
const GNetBase* RunningSession() { return NetGame; }

std::string ClockText(float seconds, bool hours)
{
    const auto whole = unsigned(std::max(0.0f, seconds));
    char text[32];
    if (hours)
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", whole / 3600, whole % 3600 / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%02u:%02u", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string FormatGameOverTime()
{
    const GNetBase* session = RunningSession();
    if (!session)
        return {};
    const GameDesc& game = session->Block.Game;
    if (game.GameState == GameFinished)
        return TextTable.Find("mpg_gameover");
    if (game.GameState != GameRunning)
        return {};
    const float prepare = std::max(game.PrepareTime, session->TeamChangeCountdown);
    if (prepare > 0.0f)
        return "  -" + ClockText(prepare, false);
    if (game.Duration > 0.0f)
        return ClockText(game.Duration, true);
    return {};
}

void GSTactical::UpdateMissionTimer(float dt, double sceneTime)
{
    MissionTimer& t = TheMissionTimer;
    t.Update(dt, sceneTime);
    if (!t.NetworkMode || t.Fade <= 0.0f)
        return;
    t.TimeText = FormatGameOverTime();
    // The last minute of a running game blinks; the preparation and a finished game do not.
    const GNetBase* session = RunningSession();
    const GameDesc* game = session ? &session->Block.Game : nullptr;
    t.NetworkBlinkTime = game && game->GameState == GameRunning && game->PrepareTime <= 0.0f &&
                                 session->TeamChangeCountdown <= 0.0f && game->Duration > 0.0f
                             ? double(game->Duration)
                             : -1.0;
}

void GSTactical::LayoutMissionTimer()
{
    if (!mTimerBox) {
        mTimerBox = new GuiQuads(true, 4, GuiTriFan);
        mTimerFrame = new GuiQuads(true, 4, 8, GuiLineList);
        mTimerText = new GuiQuads(true, 64, 96, GuiTriList);
    }
    const MissionTimer& t = TheMissionTimer;
    if (!t.Visible()) {
        mTimerBox->SetVisible(false);
        return;
    }
    // Between the hidden place just outside the right edge and the shown one, by the fade.
    const float w = float(mWidth), h = float(mHeight);
    const GuiRect hidden{w + 1.0f, h - 170.0f, w + 102.0f, h - 140.0f};
    const GuiRect shown{w - 100.0f, h - 170.0f, w + 1.0f, h - 140.0f};
    const float f = std::clamp(t.Fade, 0.0f, 1.0f);
    const GuiRect r{hidden.Left + (shown.Left - hidden.Left) * f, shown.Top,
                    hidden.Right + (shown.Right - hidden.Right) * f, shown.Bottom};
    const float alpha = 0.3f + 0.7f * f;
    // A fill that fades from the frame's half-transparent blue at the top to nothing at the bottom.
    mTimerBox->SetQuad(r, WithAlpha(0x805C84AE, alpha), nullptr);
    if (mTimerBox->mVertexCount >= 4) {
        mTimerBox->mVertices[2].Colour = 0;
        mTimerBox->mVertices[3].Colour = 0;
    }
    const GuiPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    mTimerFrame->SetIndexedPoints(corners, 4, lines, 8, WithAlpha(0xFF5C84AE, alpha), 66, GuiLineList);
    if (const GuiFont* font = FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont())
        mTimerText->SetTextCentred({(r.Left + r.Right) * 0.5f, (r.Top + r.Bottom) * 0.5f}, t.TimeText.c_str(),
                                   WithAlpha(0xFFD19F00, t.TextAlpha()), font, 16);
}

void GSTactical::DrawMissionTimer()
{
    if (!mTimerBox || !mTimerBox->mVisible || !TheMissionTimer.Visible())
        return;
    mTimerBox->Draw();
    mTimerFrame->Draw(0xFFFFFFFF, 66);
    mTimerText->Draw();
}
