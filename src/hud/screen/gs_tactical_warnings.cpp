// The tactical screen's warning icons: beside each of the player's ships on the screen, the icons of up
// to four of its shown warnings in a grid of two columns, each in its warning's colour; a warning that
// blinks pulses for its first five seconds.
#include <algorithm>
#include <cmath>

#include "hud/screen/gs_tactical.h"
#include "newgui/render/gui_quads.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"

namespace {

constexpr int IconsPerShip = 4;
constexpr float IconPitch = 17.0f;
constexpr float IconSize = 16.0f;
constexpr float BlinkSeconds = 5.0f;

uint32_t PackColour(const float c[4], float alphaScale)
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (byte(c[3] * alphaScale) << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

}  // namespace

void GSTactical::LayoutWarningIcons()
{
    mWarningIconCount = 0;
    TScene* scene = Scene();
    if (!scene)
        return;
    const float pulse = std::fabs(std::cos(mPhase));
    for (TShip* ship = scene->ActiveShips.First; ship; ship = ship->ListNext) {
        if (!ship->Warnings || !ship->OnScreenIn[0] || !IsPlayerSide(ship))
            continue;
        const float left = ship->ScreenRect[0][2] + 4.0f, top = ship->ScreenRect[0][1];
        int shown = 0;
        for (const auto& entry : ship->Warnings->Entries) {
            if (shown == IconsPerShip)
                break;
            // Shown, with an icon, and on show or still fading out.
            if (!entry->Shown || !entry->HasIcon() || (entry->Time <= 0.0f && entry->FadeOut <= 0.0f))
                continue;
            const float x = left + IconPitch * float(shown % 2), y = top + IconPitch * float(shown / 2);
            ++shown;
            // An icon of a ship behind a panel is not drawn: it would read as a mark of the panel's.
            if (WidgetAt({x + IconSize / 2, y + IconSize / 2}))
                continue;
            if (mWarningIconCount == int(mWarningIcons.size()))
                mWarningIcons.push_back(new GuiQuads(true, 4, GuiTriFan));
            const bool blinking = entry->Def->Blink && entry->Age < BlinkSeconds;
            mWarningIcons[size_t(mWarningIconCount++)]->SetQuad({x, y, x + IconSize, y + IconSize},
                                                                PackColour(entry->Color, blinking ? pulse : 1.0f),
                                                                entry->Def->Icon);
            mWarningIcons[size_t(mWarningIconCount - 1)]->mMode =
                0x45;  // the icon modulated by its colour, alpha blended
        }
    }
}

void GSTactical::DrawWarningIcons()
{
    for (int i = 0; i < mWarningIconCount; ++i)
        mWarningIcons[size_t(i)]->Draw();
}
