/*
 * Builds the short labels the HUD prints for ships, launchers and orders, fills the quad batch of
 * a row's grid, and keeps the clocks behind the pulsing and blinking values. The squadron, target
 * and command tags are all built on ShipTag. The three clocks are shared by the whole file:
 * AdvanceHudAnimations moves them on and the colour and factor functions only read them, so
 * callers between two advances see the same phase.
 */
#include "hud/screen/hud_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hud/screen/gs_tactical.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quads.h"
#include "script/text/text_table.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

std::string ShipTag(const TShip* ship)
{
    if (!ship)
        return {};
    char tag[16];
    if (ship->IsPlayerRace()) {
        std::snprintf(tag, sizeof tag, "%i", int(ship->Index));
        return tag;
    }
    // The tag depends on who looks: the tactical screen's scene names the player's race while that
    // screen exists, and the ship's own scene is asked only without it.
    const TScene* scene = TacticalScreen ? TacticalScreen->Scene() : ship->Scene;
    const int race = scene ? scene->PlayerRaceIndex : -1;
    if (!ship->IsDetectedBy(race))
        return "?";
    const int n = ship->Letters[race];
    if (n <= 0)
        return " ";
    // Letters past 'z' would leave the alphabet: the tag falls back to the number of the letter.
    if (n > 52) {
        std::snprintf(tag, sizeof tag, "%i", n);
        return tag;
    }
    // The two offsets skip the six characters between 'Z' and 'a': 26 + 64 is 90, 'Z', while 27 +
    // 70 is 97, 'a', and 52 + 70 is 122, 'z'.
    tag[0] = char(n <= 26 ? n + 64 : n + 70);
    tag[1] = 0;
    return tag;
}

std::string SquadronTag(const TWeapon* launcher)
{
    if (!launcher)
        return {};
    // The ship's part is cut to 7 characters, the number is not: launcher 2 of own ship 12 gives
    // "12/2".
    std::string tag = ShipTag(launcher->Ship).substr(0, 7);
    char number[16];
    std::snprintf(number, sizeof number, "/%i", int(launcher->LauncherIndex));
    return tag + number;
}

std::string TargetTag(const cScriptObject* object)
{
    cScriptObject* target = nullptr;
    if (!object)
        return {};
    auto* o = const_cast<cScriptObject*>(object);
    // An object that yields no weapon leaves the target null, and the tag is empty.
    if (TWeapon* w = o->AsWeapon())
        target = w->Target;
    if (!target)
        return {};
    if (TShip* ship = target->AsShip())
        return ShipTag(ship);
    if (TWeapon* w = target->AsWeapon(); w && w->IsLauncher() && w->GetAmmoCount() > 0)
        return SquadronTag(w);
    return {};
}

const char* SortCaption(int key)
{
    static const char* const ids[4] = {"taccap_Sort_Size", "taccap_Sort_Range", "taccap_Sort_Damage",
                                       "taccap_Sort_Priority"};
    if (key < 0 || key > 3)
        return "";
    // A caption missing from the table becomes "", so callers never get null.
    const char* text = TextTable.FindOrNull(ids[key]);
    return text ? text : "";
}

bool IsSquadronOut(const TWeapon* launcher)
{
    return launcher && launcher->IsLauncher() && launcher->CraftsInFlight() > 0 && !launcher->HasNoShots();
}

bool HasSquadronOut(const TShip* ship)
{
    if (!ship)
        return false;
    // A device that is no weapon passes null on, which IsSquadronOut answers with false.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (IsSquadronOut(d->AsWeapon()))
            return true;
    return false;
}

bool IsSquadronCraft(const TShip* ship) { return ship && ship->CarrierShot; }

TWeapon* AsLauncher(cScriptObject* object)
{
    TWeapon* w = object ? object->AsWeapon() : nullptr;
    return w && w->IsLauncher() ? w : nullptr;
}

void BuildGridQuads(GuiQuads* batch, const GuiRect& rect)
{
    if (!batch)
        return;
    DTexture* grid = GuiTexture("Gui\\Tactics\\OwnShipList\\shipselgrid");
    const GuiPoint size = GuiImageSize(grid);
    // The sizes are divisors below, so an empty texture has to be turned away here, as has a batch
    // too small for the writes.
    if (!grid || size.X <= 0 || size.Y <= 0 || batch->mVertexCap < 6 || batch->mIndexCap < 12) {
        batch->SetVisible(false);
        return;
    }
    // A bar of three columns: the grid shows fully in the middle and fades out towards both ends;
    // it stops 2 pixels above the row's bottom. The texture repeats at its own size.
    const float xs[3] = {rect.Left, (rect.Left + rect.Right) / 2.0f, rect.Right};
    // The ends are white with alpha 0, not black, so blending between the columns changes only the
    // opacity.
    const uint32_t colours[3] = {0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF};
    const float bottom = rect.Bottom - 2.0f;
    // Repeats of the texture over the bar: a row 200 wide with a texture 50 wide gives u = 4, and
    // the middle column gets 2.
    const float u = rect.Width() / size.X, v = (rect.Height() - 2.0f) / size.Y;
    for (int i = 0; i < 3; ++i) {
        const float ui = u * float(i) / 2.0f;
        batch->mVertices[i] = GuiVertex{xs[i], rect.Top, colours[i], ui, 0.0f};
        batch->mVertices[3 + i] = GuiVertex{xs[i], bottom, colours[i], ui, v};
    }
    // Vertices 0 to 2 are the top edge from left to right, 3 to 5 the bottom edge; each half of
    // the bar takes two triangles.
    static const uint16_t Triangles[12] = {0, 1, 3, 1, 3, 4, 1, 2, 4, 2, 4, 5};
    std::copy(Triangles, Triangles + 12, batch->mIndices);
    batch->mTexture = grid;
    batch->mColour = 0xFFFFFFFF;
    batch->mMode = 0x45;
    batch->mPrimKind = GuiTriList;
    batch->SetCounts(6, 12, 4);
    batch->Touch();
}

std::string CommandTargetTag(TShip* ship)
{
    float id = 0.0f;
    // The variable is read only while the ship has an order, so a value it may still hold without
    // one is not shown.
    if (!ship || !ship->Order || !ship->GetVar("commandTarget", id))
        return {};
    cScriptObject* object = cScriptObject::FromValue(id);
    TShip* target = object ? object->AsShip() : nullptr;
    return target ? ShipTag(target) : std::string();
}

// ---- animated values ----------------------------------------------------------------------------------

namespace {
float HighlightClock = 0.0f;
float PulseClock = 0.0f;
float BlinkClock = 1.0f;  // the blink runs while below 1 s

// A ping-pong position 0..1..0 of a clock over a half period.
float PingPong(float clock, float half)
{
    // With a half period of 0.2, a clock of 0.05 gives 0.25 on the way up and 0.3 gives 2 - 1.5 =
    // 0.5 on the way down.
    const float t = std::fmod(clock, 2.0f * half);
    return t < half ? t / half : 2.0f - t / half;
}
}  // namespace

void AdvanceHudAnimations(float dt)
{
    // Written as a negated test so that NaN is refused too: once in a clock, it would stay there
    // through every later fmod.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    // Each clock wraps at twice the half period its reader passes to PingPong (0.2 and 0.3), so
    // the wrap causes no jump.
    HighlightClock = std::fmod(HighlightClock + dt, 0.4f);
    PulseClock = std::fmod(PulseClock + dt, 0.6f);
    if (BlinkClock < 1.0f)
        BlinkClock += dt;
}

uint32_t HudPulseColour()
{
    const float f = PingPong(HighlightClock, 0.2f);
    // Position 0 gives alpha 255, 1 gives 64, and 0.5 gives 159.5, rounded to 160.
    const uint32_t alpha = uint32_t(std::lround(255.0f + (64.0f - 255.0f) * f));
    return (alpha << 24) | 0x00FFFFFFu;
}

float HudPulseFactor() { return 1.0f + (0.3f - 1.0f) * PingPong(PulseClock, 0.3f); }

void StartHudBlink() { BlinkClock = 0.0f; }

bool HudBlinkRunning() { return BlinkClock < 1.0f; }

uint32_t HudBlinkColour()
{
    if (!HudBlinkRunning())
        return 0xFFFFFFFF;
    // Each of the five runs lasts 0.2 s: opaque for its first half, transparent for the second.
    return std::fmod(BlinkClock, 0.2f) < 0.1f ? 0xFFFFFFFF : 0x00FFFFFF;
}
