/*
 * Lays clickable system icons, a date box, an info box and a command bar over the galaxy scene.
 * The constructor has the scene build its stars and makes one icon for each star marker. The
 * scene's SelectedStar is the shared selection: a press on an icon writes it, and the icons read
 * it to choose their frame. A double click raises mEnterSystem, which the screen's next update
 * turns into a change of view. Each update also opens or closes the icons by their system's
 * visibility and then moves overlapping names apart, in that order, since closed icons take no
 * part in the placing.
 */
#include "screens/galaxy/gs_galaxy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astron/views/galaxy_map.h"
#include "basic/core/log.h"
#include "game/flow/views.h"
#include "game/state/gvspace.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

// Runs on from one galaxy screen to the next, so that two icons do not get the same widget name.
int GalaxySystemIconCount = 0;

namespace {

constexpr float TwoPi = 6.2831855f;

GuiQuads* ImageBatch()
{
    auto* q = new GuiQuads(true, 4, GuiTriFan);
    // A batch stays hidden until something is drawn into it, and the DrawSelf methods skip hidden
    // ones. The caller owns the batch.
    q->SetVisible(false);
    return q;
}

GuiPoint SizeOr(DTexture* t, float w, float h)
{
    const GuiPoint s = GuiImageSize(t);
    // Both sizes are replaced when either is missing: a picture of 0 by 64 gives w by h, not w by
    // 64.
    return s.X > 0 && s.Y > 0 ? s : GuiPoint{w, h};
}

AGalaxyScene* GameGalaxyScene()
{
    return TheGameState && TheGameState->Galaxy ? TheGameState->Galaxy->GalaxyScene() : nullptr;
}

// The text of the system's description: "inf-<name of the system's celestial body>".
std::string SystemText(UEntity* system)
{
    // A system without a celestial body, or no system at all, gives the bare id "inf-".
    UEntity* body = system ? system->FindChildByKind(KindCelestial) : nullptr;
    char id[256];
    std::snprintf(id, sizeof id, "inf-%s", body ? body->Name() : "");
    return TextTable.Get(id);
}

const uint32_t Palette[10] = {0xffffffff, 0xffe0c000, 0xff80c0ff, 0xffe0e0e0, 0xff6080ff,
                              0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};

// Fills the list with the laid out text and returns its height, which ShowSystem uses to size the
// box. Without a font the list is emptied and the height is 0.
float LayOut(GuiQuadList& list, GuiPoint origin, float width, const std::string& text, const char* folder)
{
    const GuiFont* font = GuiDefaultFont();
    if (!font) {
        list.Clear();
        return 0.0f;
    }
    // The default font stands in for the half font when that one is not loaded.
    return ParseRichText(&list, origin, width, text.c_str(), folder, FontHalf ? FontHalf : font, font, Palette, 0,
                         nullptr);
}

}  // namespace

// ---- system icons -------------------------------------------------------------------------------------

GalaxySystemIcon::GalaxySystemIcon(GSGalaxy* owner, AStarMarker* star)
    : GuiWidget(("SysIcon" + std::to_string(GalaxySystemIconCount++)).c_str(), nullptr, GuiRect{0, 0, 10, 10}, owner),
      mOwner(owner), mStar(star)
{
    mFrame = GuiTexture("Gui\\Galaxy\\sys");
    mFrameSelected = GuiTexture("Gui\\Galaxy\\syssel");
    mMarker = GuiTexture("Icons\\Strategy\\sysicon");
    mFrameQuads = ImageBatch();
    mMarkerQuads = ImageBatch();
    mNameText = NewGlyphBatch(128);
    owner->mChildren->Attach(this);
    // An icon starts closed; GSGalaxy::OnUpdate opens it once its system is visible on the map.
    GuiWidget::Close(false);
}

GalaxySystemIcon::~GalaxySystemIcon()
{
    delete mFrameQuads;
    delete mMarkerQuads;
    delete mNameText;
}

bool GalaxySystemIcon::Selected() const { return mOwner && mOwner->mScene && mOwner->mScene->SelectedStar == mStar; }

void GalaxySystemIcon::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (before || !mStar)
        return;
    const bool selected = Selected();
    const GuiPoint size = selected ? SizeOr(mFrameSelected, 256, 128) : SizeOr(mFrame, 256, 128);
    // The two frame pictures hold the star at different points, (120, 32) when selected and (127,
    // 23) otherwise. The offsets put that point on the star. With the star at (400, 300) the plain
    // frame starts at (273, 277) and the selected one at (280, 268), before snapping.
    const GuiPoint offset = selected ? GuiPoint{-120.0f, -32.0f} : GuiPoint{-127.0f, -23.0f};
    GuiRect r{mStar->ScreenPos.x + offset.X, mStar->ScreenPos.y + offset.Y, 0, 0};
    r.Right = r.Left + size.X;
    r.Bottom = r.Top + size.Y;
    GuiSnapRect(r);
    SetRect(r);
    // The marker turns by half a radian per unit of dt, a full turn in about 12.57 units. Taking
    // off a full turn keeps the angle small without a visible jump.
    mPhase += dt * 0.5f;
    if (mPhase > TwoPi)
        mPhase -= TwoPi;
    // Needed on each update, because the marker keeps turning even when the star stands still.
    MarkDirty();
}

void GalaxySystemIcon::Refresh()
{
    mDirty = 0;
    const bool selected = Selected();
    if (DTexture* frame = selected ? mFrameSelected : mFrame)
        DrawImage(mFrameQuads, {mAbsRect.Left, mAbsRect.Top}, frame, 0xffffffff, 65);
    if (mStar && mMarker) {
        const GuiPoint c{mStar->ScreenPos.x, mStar->ScreenPos.y};
        // The marker is drawn upright anew before it is turned, so mPhase is the whole angle and
        // the turns do not add up from one refresh to the next.
        DrawImageCentered(mMarkerQuads, c, mMarker, 0xffffffff, 65);
        GuiMatrix m;
        MatrixIdentity(m);
        MatrixRotateAbout(m, c.X, c.Y, mPhase);
        mMarkerQuads->Transform(m);
    }
    const GuiFont* font = GuiDefaultFont();
    if (font && mStar && mStar->System)
        mNameText->SetTextRight(NameEnd(), Name().c_str(), 0xffffffff, font, 128);
}

std::string GalaxySystemIcon::Name() const
{
    return mStar && mStar->System ? starmap::Upper(mStar->System->Name()) : std::string();
}

// The name ends at this point of the frame picture, under the star's leader line.
GuiPoint GalaxySystemIcon::NameEnd() const
{
    // The height differs because the selected frame holds the name lower. For a star at (400, 300)
    // the name ends at (424, 331), or at (431, 339) when selected. mNameDrop, set by PlaceNames,
    // is added here, so the drawn text, NameRect and the hit test all follow a moved name.
    return {std::round(mAbsRect.Left + 151.0f),
            std::round(mAbsRect.Top + (Selected() ? 71.0f : 54.0f)) + std::round(mNameDrop)};
}

GuiRect GalaxySystemIcon::NameRect() const
{
    const GuiFont* font = GuiDefaultFont();
    const std::string name = Name();
    // Without a font or a name the rectangle is empty; callers test for that with Right > Left.
    if (!font || name.empty())
        return {};
    const GuiPoint end = NameEnd();
    // The text is right-aligned, so the rectangle grows to the left from its end. The limit of 128
    // is the one Refresh draws with, which keeps the clickable area equal to the visible name.
    return {end.X - float(font->TextWidth(name.c_str(), 128)), end.Y, end.X, end.Y + float(font->LineHeight())};
}

bool GalaxySystemIcon::OnMark(GuiPoint p) const
{
    if (!mStar)
        return false;
    // The star's marker, at least a small disc around the star.
    const float radius = std::max(8.0f, GuiImageSize(mMarker).X * 0.5f);
    // Compared as squares, which saves the root. A marker 40 pixels wide gives a radius of 20; one
    // narrower than 16 still gets 8.
    const float dx = p.X - mStar->ScreenPos.x, dy = p.Y - mStar->ScreenPos.y;
    if (dx * dx + dy * dy <= radius * radius)
        return true;
    const GuiRect label = NameRect();
    return label.Right > label.Left && RectContains(label, p);
}

void GalaxySystemIcon::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    for (GuiQuads* q : {mFrameQuads, mMarkerQuads, mNameText})
        if (q->mVisible)
            q->Draw();
}

bool GalaxySystemIcon::HitTest(GuiPoint p)
{
    // The frame's rectangle is the outer limit: outside it the icon does not answer, not even for
    // a name that has been moved down past it.
    if (!mStar || !RectContains(mAbsRect, p))
        return false;
    // A system's star and name answer for it before any neighbour's frame; elsewhere, and where marks
    // overlap, the system whose star lies nearest to the pointer answers.
    auto distance = [&p](const AStarMarker* star) {
        const float dx = p.X - star->ScreenPos.x, dy = p.Y - star->ScreenPos.y;
        return dx * dx + dy * dy;
    };
    const float mine = distance(mStar);
    const bool marked = OnMark(p);
    if (mOwner)
        for (const GalaxySystemIcon* other : mOwner->mIcons) {
            // Icons that are closed or whose frame does not hold the pointer could not answer
            // themselves, so they must not take the point away from this one.
            if (other == this || !other || !other->mStar || other->mOpenState != GuiOpen ||
                !RectContains(other->mAbsRect, p))
                continue;
            const bool theirs = other->OnMark(p);
            // Being on a mark beats distance, and distance decides between equals. If the pointer
            // is on this icon's name, 90 pixels from its star, and 40 from a neighbour's star but
            // on none of its marks, this icon answers. At equal distances neither gives way, and
            // the one asked first gets the point.
            if ((theirs && !marked) || (theirs == marked && distance(other->mStar) < mine))
                return false;
        }
    return true;
}

bool GalaxySystemIcon::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft || !mOwner)
        return false;
    if (mOwner->mScene)
        mOwner->mScene->SelectedStar = mStar;
    // The info box keeps its own star and has to be told; the icons read the scene's selection
    // when they refresh.
    if (mOwner->mInfoBox)
        mOwner->mInfoBox->ShowSystem(mStar);
    return true;
}

bool GalaxySystemIcon::OnDoubleClick(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft || !mOwner)
        return false;
    // The selection is set here as well, because the update that acts on mEnterSystem takes its
    // target from SelectedStar.
    if (mOwner->mScene)
        mOwner->mScene->SelectedStar = mStar;
    // Only the wish is noted; the view changes in GSGalaxy::OnUpdate, outside the handling of this
    // click.
    mOwner->mEnterSystem = true;
    return true;
}

// ---- date box -----------------------------------------------------------------------------------------

GalaxyTimeBox::GalaxyTimeBox(GSGalaxy* owner) : GuiWidget("TimeBox", nullptr, GuiRect{12, 4, 22, 14}, owner)
{
    mTextures[0] = GuiTexture("Gui\\StarMap\\TopLeft");
    mTextures[1] = GuiTexture("Gui\\StarMap\\TopLeft_End");
    mImages[0] = ImageBatch();
    mImages[1] = ImageBatch();
    mCaption = NewGlyphBatch(64);
    mDate = NewGlyphBatch(64);
    owner->mChildren->Attach(this);
    Layout();
}

GalaxyTimeBox::~GalaxyTimeBox()
{
    delete mImages[0];
    delete mImages[1];
    delete mCaption;
    delete mDate;
}

void GalaxyTimeBox::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    // Marked on each update, so that the date follows the game's calendar.
    if (before)
        MarkDirty();
}

void GalaxyTimeBox::Refresh()
{
    mDirty = 0;
    const float x = mAbsRect.Left, y = mAbsRect.Top;
    if (mTextures[0])
        DrawImage(mImages[0], {x, y}, mTextures[0], 0xffffffff, 65);
    // The end piece joins on directly at the width of the first picture.
    if (mTextures[1])
        DrawImage(mImages[1], {x + GuiImageSize(mTextures[0]).X, y}, mTextures[1], 0xffffffff, 65);
    if (const GuiFont* font = GuiDefaultFont()) {
        mCaption->SetText({x + 19.0f, y + 15.0f}, TextTable.Get("glxcap_Date"), 0xffffffff, font, 64);
        // Without a universe the date is left empty, while the caption still shows.
        const std::string date = TheUniverse ? starmap::FormatDate(TheUniverse->Calendar.GameTime) : std::string();
        mDate->SetText({x + 150.0f, y + 15.0f}, date.c_str(), 0xffffffff, font, 64);
    }
}

void GalaxyTimeBox::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    for (GuiQuads* q : {mImages[0], mImages[1], mCaption, mDate})
        if (q->mVisible)
            q->Draw();
}

// ---- info box -----------------------------------------------------------------------------------------

GalaxyInfoBox::GalaxyInfoBox(GSGalaxy* owner)
    : GuiWidget("InfoBox", nullptr, GuiRect{12, 0, 212, 100}, owner), mOwner(owner)
{
    // Row by row from the top left to the bottom right. Refresh hands the textures to the frame
    // painter by the same index, so this order must not change on its own.
    const char* const suffixes[9] = {"TL", "T", "TR", "L", "M", "R", "BL", "B", "BR"};
    for (int i = 0; i < 9; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Gui\\Galaxy\\Info%s", suffixes[i]);
        mFrameTextures[i] = GuiTexture(name);
        mFrame.AddQuads(mFrameTextures[i], 0xffffffff, 65, 4, GuiTriFan)->SetVisible(false);
    }
    mIcon = GuiTexture("Gui\\StarMap\\Icons\\Galaxy_Big");
    mIconQuads = ImageBatch();
    mNameText = NewGlyphBatch(64);
    owner->mChildren->Attach(this);
    // Gives the empty box its place at the bottom of the screen, with the least height of 100.
    ShowSystem(nullptr);
}

GalaxyInfoBox::~GalaxyInfoBox()
{
    delete mIconQuads;
    delete mNameText;
}

void GalaxyInfoBox::ShowSystem(AStarMarker* star)
{
    mStar = star;
    float height = 100.0f;
    mText.clear();
    if (star) {
        mText = SystemText(star->System);
        // Laid out at the origin just to learn the height, since the box's top depends on it;
        // Refresh lays the text out again at its real place. The width of 192 is the box's 200
        // less a margin of 4 on each side, and must stay equal to the width Refresh uses.
        const float laid = LayOut(mTextQuads, {0.0f, 0.0f}, 192.0f, mText, "GUI\\StarMap\\InfoPics\\");
        // With an icon 64 high and 200 of text the box is 200 + 24 + 64 + 4 = 292 high. The text
        // starts 88 below the top and ends at 288, which leaves 4 below it.
        height = std::max(100.0f, laid + 24.0f + SizeOr(mIcon, 64, 64).Y + 4.0f);
    } else {
        mTextQuads.Clear();
    }
    // The box stands on a fixed bottom edge and grows upwards: on a screen 768 high the bottom is
    // 766, so a box of 292 begins at 474.
    const float bottom = float(mOwner ? mOwner->mHeight : 768) - 2.0f;
    SetRect({12.0f, bottom - height, 212.0f, bottom});
    MarkDirty();
}

void GalaxyInfoBox::Refresh()
{
    mDirty = 0;
    GuiFrameTextures set;
    for (int i = 0; i < 9; ++i)
        set.Piece[i] = mFrameTextures[i];
    DrawFrameInto(mFrame, set, mAbsRect, 0xffffffff, 65);
    // Hidden first, so that the icon and name of the system shown before do not stay when there is
    // no star.
    mIconQuads->SetVisible(false);
    mNameText->SetVisible(false);
    if (!mStar)
        return;
    if (const GuiFont* font = GuiDefaultFont())
        mNameText->SetText({mAbsRect.Left + 4.0f, mAbsRect.Top + 2.0f},
                           starmap::Upper(mStar->System ? mStar->System->Name() : "").c_str(), 0xffffffff, font, 64);
    if (mIcon)
        DrawImage(mIconQuads, {mAbsRect.Left + 4.0f, mAbsRect.Top + 16.0f}, mIcon, 0xffffffff, 65);
    LayOut(mTextQuads, {mAbsRect.Left + 4.0f, mAbsRect.Top + 20.0f + SizeOr(mIcon, 64, 64).Y + 4.0f},
           mAbsRect.Width() - 8.0f, mText, "Gui\\Galaxy\\");
}

void GalaxyInfoBox::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame.Draw();
    if (mIconQuads->mVisible)
        mIconQuads->Draw();
    if (mNameText->mVisible)
        mNameText->Draw();
    mTextQuads.Draw();
}

// ---- the screen ---------------------------------------------------------------------------------------

GSGalaxy::GSGalaxy(GuiEventQueue* queue, AGalaxyScene* scene, bool useGameScene) : GSCommon(queue, "GSGalaxy")
{
    mEventMask |= GuiEvWheel | GuiEvDoubleClick;
    SetCursor(CursorMain);
    mIcons.reserve(64);
    // A scene passed in comes first, then the game's own if allowed. With neither, the screen has
    // no icons, and dragging and the wheel turn nothing.
    mScene = scene ? scene : useGameScene ? GameGalaxyScene() : nullptr;
    // The stars have to be built before the marker list is walked below.
    if (mScene)
        mScene->BuildStars();
    const char* const pipes[5] = {"Gui\\StarMap\\PipeTL", "Gui\\StarMap\\PipeV", "Gui\\StarMap\\PipeBL",
                                  "Gui\\StarMap\\PipeH", "Gui\\StarMap\\PipeBR"};
    for (int i = 0; i < 5; ++i)
        mPipeTextures[i] = GuiTexture(pipes[i]);
    for (int i = 0; i < 8; ++i)
        mPipes.AddQuads(nullptr, 0xffffffff, 65, 4, GuiTriFan)->SetVisible(false);
    if (mScene)
        for (AStarMarker* star = mScene->StarNodes.First; star; star = star->NextMarker)
            mIcons.push_back(new GalaxySystemIcon(this, star));
    mTimeBox = new GalaxyTimeBox(this);
    mInfoBox = new GalaxyInfoBox(this);
    // This starts the bar 16 pixels inside the gap that Layout leaves in the bottom pipe: the
    // first piece ends at the corner's width plus 266, the bar begins at that width plus 282.
    // Change the two together.
    const float x = GuiImageSize(mPipeTextures[2]).X + 80.0f + 200.0f + 2.0f;
    mCmdBar = new StarMapCmdBar(this, GuiPoint{x, float(mHeight) - 40.0f});
    // A negative position means that no mouse move has been seen yet.
    mLastMouse = {-1.0f, -1.0f};
    mEnterSystem = false;
}

// This empties the list of pointers and deletes no icon; the icons are attached to mChildren.
GSGalaxy::~GSGalaxy() { mIcons.clear(); }

bool GSGalaxy::MenuOpen() const { return mIngameMenu && mIngameMenu->mOpenState != GuiClosed; }

bool GSGalaxy::OnMouseMove(GuiPoint p, int modifiers)
{
    // The first move has no earlier point to measure from, so it turns nothing. With the right
    // button held the scene turns with the pointer: 100 pixels sideways give about 0.785 in the
    // second component. With the left button held too, the vertical movement goes into the third
    // component instead, in plain pixels.
    if (mLastMouse.X >= 0.0f && (modifiers & GuiModRight) && mScene) {
        if (modifiers & GuiModLeft)
            mScene->Rotate(Vec3{0.0f, 0.0f, mLastMouse.Y - p.Y});
        else
            mScene->Rotate(Vec3{(p.Y - mLastMouse.Y) * 0.007853982f, (p.X - mLastMouse.X) * 0.007853982f, 0.0f});
    }
    // Kept on each move, with or without a button, so that a drag starts from where the pointer is
    // and does not jump.
    mLastMouse = p;
    return true;
}

bool GSGalaxy::OnWheel(int kind, GuiPoint delta, int)
{
    // Feeds the same component as the drag with both buttons, scaled by 0.03. Other kinds of wheel
    // event are taken without effect.
    if (kind == 1 && mScene)
        mScene->Rotate(Vec3{0.0f, 0.0f, delta.Y * 0.03f});
    return true;
}

bool GSGalaxy::OnPress(GuiPoint, uint32_t code, int modifiers)
{
    // While the menu is not fully closed the screen's keys are left alone, so F and M cannot
    // change the mode behind it.
    if (MenuOpen())
        return false;
    // Shift and Ctrl are added above the low 16 bits, so F alone is 0x46 and Shift+F is 0x10046,
    // which matches nothing below. Codes 16 and 17 are the Shift and Ctrl keys themselves and do
    // not get their own bit.
    uint32_t key = code;
    if ((modifiers & GuiModShift) && code != 16)
        key |= 0x10000;
    if ((modifiers & GuiModCtrl) && code != 17)
        key |= 0x20000;
    if (key == 'F') {
        if (TheGameState)
            TheGameState->SetMode(ModeFleet, false);
        return true;
    }
    if (key == 'M') {
        if (TheUniverse && TheUniverse->Story)
            TheUniverse->Story->EnterMission();
        return true;
    }
    return false;
}

void GSGalaxy::OnUpdate(float dt, bool beforeChildren)
{
    if (!beforeChildren) {
        if (mEnterSystem) {
            // Cleared before the change of view, so that one double click leads to one change. The
            // return then skips the icons and GSCommon for this pass.
            mEnterSystem = false;
            UEntity* system = mScene && mScene->SelectedStar ? mScene->SelectedStar->System : nullptr;
            LogPrint("Galaxy: the view goes to \"%s\"", system ? system->Name() : "");
            if (TheGameState)
                TheGameState->SetViewTarget(system, false, nullptr);
            return;
        }
        for (GalaxySystemIcon* icon : mIcons) {
            UEntity* system = icon->mStar ? icon->mStar->System : nullptr;
            // The kind is tested before the cast, because VisibleOnStarmap belongs to USystem.
            const bool visible =
                system && system->Kind == KindSystem && static_cast<USystem*>(system)->VisibleOnStarmap;
            if (visible)
                icon->Open(false);
            else
                icon->Close(false);
        }
        PlaceNames();
    }
    GSCommon::OnUpdate(dt, beforeChildren);
}

void GSGalaxy::PlaceNames()
{
    // Each name keeps its place under its star unless a name placed before it (higher on the screen,
    // then further left) is there: it then goes down below that one, as often as it meets another.
    std::vector<GalaxySystemIcon*> named;
    for (GalaxySystemIcon* icon : mIcons) {
        const float was = icon->mNameDrop;
        // The old drop is removed first, so that NameRect gives the name's own place and drops do
        // not build up from one update to the next.
        icon->mNameDrop = 0.0f;
        const GuiRect r = icon->NameRect();
        if (icon->mOpenState == GuiOpen && r.Right > r.Left)
            named.push_back(icon);
        else if (was != 0.0f)
            icon->MarkDirty();
    }
    // The order decides which name stays and which gives way. Names that compare equal keep their
    // order in mIcons, so they do not change places from one update to the next.
    std::stable_sort(named.begin(), named.end(), [](const GalaxySystemIcon* a, const GalaxySystemIcon* b) {
        const GuiPoint ea = a->NameEnd(), eb = b->NameEnd();
        return ea.Y != eb.Y ? ea.Y < eb.Y : ea.X - a->NameRect().Width() < eb.X - b->NameRect().Width();
    });
    constexpr float Gap = 1.0f;
    std::vector<GuiRect> placed;
    for (GalaxySystemIcon* icon : named) {
        GuiRect r = icon->NameRect();
        const float top = r.Top;
        // Each step puts the name just below one placed name, which it cannot meet again since it
        // only moves down. The steps are therefore at most as many as the placed names, and the
        // loop ends.
        for (size_t tries = 0; tries <= placed.size(); ++tries) {
            const GuiRect* hit = nullptr;
            for (const GuiRect& other : placed)
                if (r.Left < other.Right + Gap && other.Left < r.Right + Gap && r.Top < other.Bottom + Gap &&
                    other.Top < r.Bottom + Gap)
                    hit = &other;
            if (!hit)
                break;
            // With a placed name from 331 to 345 and this one starting at 335, the move is 345 + 1
            // - 335 = 11, so the name starts at 346.
            const float down = hit->Bottom + Gap - r.Top;
            r.Top += down;
            r.Bottom += down;
        }
        icon->mNameDrop = r.Top - top;
        if (icon->mNameDrop != 0.0f)
            icon->MarkDirty();
        // Stored at its final place, so that later names avoid where it is now and not where it
        // began.
        placed.push_back(r);
    }
}

void GSGalaxy::Draw(int layer)
{
    // The pipes are drawn before the widgets and so lie beneath them.
    if (layer == 0)
        mPipes.Draw();
    GSCommon::Draw(layer);
}

void GSGalaxy::Layout()
{
    const float W = float(mWidth), H = float(mHeight);
    const GuiPoint tl = GuiImageSize(mPipeTextures[0]), v = GuiImageSize(mPipeTextures[1]);
    const GuiPoint bl = GuiImageSize(mPipeTextures[2]), br = GuiImageSize(mPipeTextures[4]);
    // The left pipe.
    if (mPipeTextures[0])
        DrawImage(mPipes.At(0), {2.0f, 6.0f}, mPipeTextures[0], 0xffffffff, 65);
    const float blTop = H - 32.0f - bl.Y;
    // On a screen too low for a gap between the corners the vertical piece is not drawn, which
    // keeps the tiling from getting a rectangle of negative height.
    if (mPipeTextures[1] && blTop > 6.0f + tl.Y)
        DrawImageTileY(mPipes.At(1), {2.0f, 6.0f + tl.Y, 2.0f + v.X, blTop}, mPipeTextures[1], 0xffffffff, 65);
    if (mPipeTextures[2])
        DrawImage(mPipes.At(2), {2.0f, blTop}, mPipeTextures[2], 0xffffffff, 65);
    // The bottom pipe, in two pieces on either side of the command bar.
    const GuiPoint h = GuiImageSize(mPipeTextures[3]);
    const float hx = bl.X + 202.0f;
    const float brLeft = W - 4.0f - br.X, brTop = H - 5.0f - br.Y;
    if (mPipeTextures[3]) {
        // With a corner 40 wide, this piece runs from 242 to 306 and the next begins at 602. The
        // 296 pixels between them are for the command bar, and the second piece is left out when
        // the right corner comes before its start.
        DrawImageTileX(mPipes.At(3), {hx, H - 12.0f, hx + 64.0f, H - 12.0f + h.Y}, mPipeTextures[3], 0xffffffff, 65);
        if (brLeft > hx + 64.0f + 296.0f)
            DrawImageTileX(mPipes.At(4), {hx + 64.0f + 296.0f, H - 12.0f, brLeft, H - 12.0f + h.Y}, mPipeTextures[3],
                           0xffffffff, 65);
    }
    if (mPipeTextures[4])
        DrawImage(mPipes.At(5), {brLeft, brTop}, mPipeTextures[4], 0xffffffff, 65);
    // The right pipe.
    const float rx = W - 4.0f - v.X;
    if (mPipeTextures[1] && brTop > 6.0f + tl.Y)
        DrawImageTileY(mPipes.At(6), {rx, 6.0f + tl.Y, rx + v.X, brTop}, mPipeTextures[1], 0xffffffff, 65);
    // The top of the right pipe uses the same picture as the top of the left one, set flush with
    // the vertical piece's left edge.
    if (mPipeTextures[0])
        DrawImage(mPipes.At(7), {rx, 6.0f}, mPipeTextures[0], 0xffffffff, 65);
    GSCommon::Layout();
}
