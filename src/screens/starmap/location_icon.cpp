/*
 * Places, fades and draws the icons laid over a star system's places, and turns clicks on them
 * into selections on the map. LayoutIcon decides from the place's node whether the icon shows,
 * where and how large, and clears its markers; SetMarkers then lets a hidden icon light a marker
 * on its nearest shown ancestor. LayoutIcon must have run for the whole set of icons before the
 * first SetMarkers, which reads other icons' mShown and writes into their markers. Refresh builds
 * quads from that state, DrawSelf draws them, and OnUpdate moves the fade that gives both icon and
 * markers their alpha.
 */
#include "screens/starmap/location_icon.h"

#include <cmath>
#include <cstdio>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_rules.h"
#include "universe/entities/celestial.h"

namespace {

std::string IconName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "LocIcon%i", index);
    return name;
}

GuiPoint IconSize(DTexture* texture)
{
    // A picture without a usable size counts as 32 by 32, so that the icon keeps a rectangle the
    // pointer can hit.
    const GuiPoint s = GuiImageSize(texture);
    return s.X > 0 && s.Y > 0 ? s : GuiPoint{32.0f, 32.0f};
}

// Replaces the top byte and keeps the colour bytes; alpha is clamped to 0..1 first, as a value
// outside would spill past one byte. An alpha of 0.5 gives 127.5, rounded to 128, so 0xffffffff
// becomes 0x80ffffff.
uint32_t WithAlpha(uint32_t colour, float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return (colour & 0x00ffffff) | (uint32_t(std::lround(a * 255.0f)) << 24);
}

}  // namespace

LocationIcon::LocationIcon(GSStarMap* map, UEntity* object, int index)
    : GuiWidget(IconName(index).c_str(), nullptr, GuiRect{0, 0, 32, 32}, map), mMap(map), mObject(object)
{
    mIconQuads = new GuiQuads(true, 4, GuiTriFan);
    mIconQuads->SetVisible(false);
    for (GuiQuads*& q : mMarkerQuads) {
        q = new GuiQuads(true, 4, GuiTriFan);
        q->SetVisible(false);
    }
    map->mChildren->Attach(this);
    // Closed and fully transparent, so that the first animated opening fades in from nothing.
    mAlpha = 0.0f;
    mOpenState = GuiClosed;
}

LocationIcon::~LocationIcon()
{
    // The icon owns its quad batches; the textures it points to are not deleted here.
    delete mIconQuads;
    for (GuiQuads* q : mMarkerQuads)
        delete q;
}

void LocationIcon::GetTooltip(GuiPoint, String& out) { out.AssignCStr(starmap::DisplayName(mObject, false).c_str()); }

bool LocationIcon::HitTest(GuiPoint p)
{
    // LayoutIcon makes the rectangle square when it sets mCircular, so half the width is the
    // radius. The plain rectangle takes its left and top edges but not its right and bottom ones.
    if (mCircular) {
        const float cx = (mAbsRect.Left + mAbsRect.Right) / 2.0f, cy = (mAbsRect.Top + mAbsRect.Bottom) / 2.0f;
        const float dx = p.X - cx, dy = p.Y - cy;
        return std::sqrt(dx * dx + dy * dy) <= mAbsRect.Width() / 2.0f;
    }
    return p.X >= mAbsRect.Left && p.X < mAbsRect.Right && p.Y >= mAbsRect.Top && p.Y < mAbsRect.Bottom;
}

void LocationIcon::Open(bool animate)
{
    // An icon reopened while fading out at alpha 0.4 has 0.6 left to go and is opaque after 0.3
    // seconds.
    if (animate) {
        // The fade runs forward from the alpha it has.
        mFade = 1;
        mOpenState = GuiOpen;
        return;
    }
    mFade = 0;
    mAlpha = 1.0f;
    GuiWidget::Open(false);
}

void LocationIcon::Close(bool animate)
{
    // mOpenState stays open during the fade; OnUpdate does the real close when alpha reaches 0. An
    // icon already closed has nothing to fade and takes the direct way.
    if (animate && mOpenState != GuiClosed) {
        // Drawn until the fade back has run out.
        mFade = -1;
        return;
    }
    mFade = 0;
    GuiWidget::Close(false);
}

void LocationIcon::LayoutIcon()
{
    AObjectNode* node = mMap ? mMap->NodeOf(mObject) : nullptr;
    // A place without a node counts as shown and keeps the centre it last had.
    mShown = !node || node->Visible;
    mHiddenByZoom = false;
    mCircular = false;
    ASystemScene* scene = mMap ? mMap->mScene : nullptr;
    // Zoomed in, only places that share the focused object's planet stay. mHiddenByZoom records
    // this reason, because SetMarkers must not light markers for them.
    if (mShown && scene && scene->ZoomScale > 1.0f) {
        UEntity* focused = scene->Focused ? scene->Focused->Owner : nullptr;
        if (!HasSamePlanet(mObject, focused)) {
            mShown = false;
            mHiddenByZoom = true;
        }
    }
    mTexture = mMap ? mMap->Icon32(starmap::DisplayKind(mObject)) : nullptr;
    mColour = WithAlpha(starmap::RelationColour(mObject), mAlpha);
    if (node)
        mCentre = {node->ScreenPos.x, node->ScreenPos.y};
    const GuiPoint size = IconSize(mTexture);
    GuiRect r{mCentre.X - size.X / 2.0f, mCentre.Y - size.Y / 2.0f, mCentre.X + size.X / 2.0f,
              mCentre.Y + size.Y / 2.0f};
    mBodyWidth = 0.0f;
    if (starmap::IsCelestial(mObject) && node) {
        // Entries 0 and 3 are the horizontal bounds, 1 and 4 the vertical ones.
        const float w = node->ScreenRect[3] - node->ScreenRect[0];
        const float h = node->ScreenRect[4] - node->ScreenRect[1];
        mBodyWidth = w;
        // The smaller side counts. With a 32 pixel picture, a body of 100 by 80 gives 60 and gets
        // a circle 60 across; one of 40 by 40 gives 30 and keeps the picture's rectangle.
        const float g = 0.75f * std::fmin(w, h);
        if (g > size.X) {
            r = {mCentre.X - g / 2.0f, mCentre.Y - g / 2.0f, mCentre.X + g / 2.0f, mCentre.Y + g / 2.0f};
            mCircular = true;
        }
    }
    SetRect(r);
    for (bool& m : mMarkers)
        m = false;
}

void LocationIcon::SetMarkers()
{
    if (mShown || mHiddenByZoom || !mMap)
        return;
    LocationIcon* parentIcon = nullptr;
    // Climbs past hidden ancestors to the first shown one, and gives up if an ancestor has no icon
    // at all.
    for (UEntity* up = starmap::ParentLocation(mObject); up; up = starmap::ParentLocation(up)) {
        LocationIcon* icon = mMap->IconOf(up);
        if (!icon)
            return;
        if (icon->mShown) {
            parentIcon = icon;
            break;
        }
    }
    if (!parentIcon || starmap::IsStarBody(parentIcon->mObject))
        return;
    // Markers are flags, not counts: two hidden places with the same marker index light one
    // marker. An index out of range lights none.
    const int marker = starmap::MarkerOf(mObject);
    if (marker >= 0 && marker < MarkerCount) {
        parentIcon->mMarkers[marker] = true;
        parentIcon->MarkDirty();
    }
}

int LocationIcon::MarkersSet() const
{
    int n = 0;
    for (bool m : mMarkers)
        n += m ? 1 : 0;
    return n;
}

// mBodyWidth is 0 for a body without a node, so its icon is drawn like that of a small body.
bool LocationIcon::DrawsIcon() const { return mHovered || !starmap::IsCelestial(mObject) || mBodyWidth < 24.0f; }

bool LocationIcon::OnMouseMove(GuiPoint, int)
{
    const bool hit = CurrentScreen ? HitTest(CurrentScreen->mMouse) : true;
    // Runs only as the pointer enters a body. Searching the scene's list for the node yields it as
    // an ABody, which ResetHighlight needs.
    if (hit && !mHovered && starmap::IsCelestial(mObject))
        if (AObjectNode* node = mMap ? mMap->NodeOf(mObject) : nullptr; node && mMap->mScene)
            // The view makes a body node for every celestial body.
            for (ABody* body = mMap->mScene->Bodies; body; body = body->NextBody)
                if (body == node)
                    body->ResetHighlight();
    if (hit != mHovered) {
        mHovered = hit;
        MarkDirty();
    }
    return true;
}

bool LocationIcon::OnMouseLeave()
{
    mHovered = false;
    MarkDirty();
    return false;
}

bool LocationIcon::OnPress(GuiPoint, uint32_t code, int)
{
    if (code == GuiButtonLeft) {
        if (mMap)
            mMap->SelectObject(mObject, false);
        return true;
    }
    return code == GuiButtonRight;
}

bool LocationIcon::OnDoubleClick(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    if (mMap)
        mMap->SelectObject(mObject, true);
    return true;
}

void LocationIcon::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (!before)
        return;
    // The fade advances only in the call before the children, so a second call in the same frame
    // cannot double its speed. A dt of 0.1 moves alpha by 0.2.
    if (mFade > 0) {
        mAlpha += dt / FadeTime;
        if (mAlpha >= 1.0f) {
            mAlpha = 1.0f;
            mFade = 0;
        }
    } else if (mFade < 0) {
        mAlpha -= dt / FadeTime;
        if (mAlpha <= 0.0f) {
            // The fade has run out: the icon closes, opaque for its next opening.
            mAlpha = 0.0f;
            mFade = 0;
            GuiWidget::Close(false);
        }
    }
    mColour = WithAlpha(mColour, mAlpha);
    MarkDirty();
}

void LocationIcon::Refresh()
{
    mDirty = 0;
    const bool selected = mMap && mMap->mSelected == mObject;
    const float scale = selected ? (mHovered ? 2.5f : 1.5f) : (mHovered ? 1.5f : 1.0f);
    // Alpha is set again after the brightening, so the scale for hover and selection cannot
    // disturb the fade.
    const uint32_t colour = WithAlpha(ScaleRGB(mColour, scale), mAlpha);
    if (mTexture)
        DrawImageCentered(mIconQuads, mCentre, mTexture, colour, starmap::TintedMode);
    else
        mIconQuads->SetVisible(false);
    const int n = MarkersSet();
    // Spreads the set markers evenly on a circle of 20 pixels around the centre, the first to its
    // right: four of them stand 90 degrees apart.
    const float step = n > 0 ? 6.2831855f / float(n) : 0.0f;
    int k = 0;
    for (int m = 0; m < MarkerCount; ++m) {
        GuiQuads* q = mMarkerQuads[m];
        if (!mMarkers[m] || !mMap || !mMap->mMarkerIcons[m]) {
            q->SetVisible(false);
            // A set marker without a picture still uses up its place, since the spacing was worked
            // out from the number set.
            if (mMarkers[m])
                ++k;
            continue;
        }
        const GuiPoint at{mCentre.X + 20.0f * std::cos(step * float(k)), mCentre.Y + 20.0f * std::sin(step * float(k))};
        DrawImageCentered(q, at, mMap->mMarkerIcons[m], WithAlpha(mMap->mMarkerColours[m], mAlpha),
                          starmap::TintedMode);
        ++k;
    }
}

void LocationIcon::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (DrawsIcon() && mIconQuads->mVisible)
        mIconQuads->Draw();
    for (int m = 0; m < MarkerCount; ++m)
        if (mMarkers[m] && mMarkerQuads[m]->mVisible)
            mMarkerQuads[m]->Draw();
}
