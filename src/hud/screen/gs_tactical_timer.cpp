// The mission's count-down box at the right edge of the battle: it slides in when a count-down starts
// and out when it has run out, shows the remaining minutes and seconds, and blinks during the last
// minute.
#include <algorithm>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "tactical/services/mission_timer.h"

namespace {
// Scales the alpha of a colour.
uint32_t WithAlpha(uint32_t colour, float alpha)
{
    const auto a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * float(colour >> 24));
    return (a << 24) | (colour & 0x00FFFFFFu);
}
}  // namespace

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
    mTimerBox->SetQuad(r, WithAlpha(0x805C84AE, alpha), nullptr);
    const GuiPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    mTimerFrame->SetIndexedPoints(corners, 4, lines, 8, WithAlpha(0xFF5C84AE, alpha), 66, GuiLineList);
    if (const GuiFont* font = GuiDefaultFont())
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
