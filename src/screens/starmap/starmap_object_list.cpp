#include "screens/starmap/starmap_object_list.h"

#include <cmath>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_rules.h"
#include "script/text/text_table.h"
#include "universe/entities/entity.h"

bool StarMapListAstro = false;

namespace {

constexpr uint32_t LineColour = 0xff5c84ae;

// A picture's size; the 32-pixel icons count as 32 x 32 while their picture is missing.
GuiPoint ObjectIconSize(DTexture* texture)
{
    const GuiPoint s = GuiImageSize(texture);
    return s.X > 0 && s.Y > 0 ? s : GuiPoint{32.0f, 32.0f};
}

float FontLine()
{
    const GuiFont* font = GuiDefaultFont();
    return font ? float(font->LineHeight()) : 10.0f;
}

GuiQuads* ObjectBatch(GuiQuadList& list, int index) { return list.At(index); }

}  // namespace

// ---- view buttons and header ------------------------------------------------------------------------

StarMapViewButton::StarMapViewButton(GuiWidget* header, GSStarMap* map, int index)
    : GuiButton(index == 0 ? "BtnAstro" : "BtnTact", header, GuiRect{0, 0, 10, 10}, nullptr), mMap(map), mIndex(index)
{
    ResetStates();
    const char* base = index == 0 ? "Gui\\StarMap\\BtnAstro" : "Gui\\StarMap\\BtnTact";
    DTexture* normal = GuiTexture(base);
    DTexture* hovered = GuiTexture((std::string(base) + "Hov").c_str());
    DTexture* selected = GuiTexture((std::string(base) + "Sel").c_str());
    SetTextures(normal, hovered, selected, selected, normal);
    SetCaption(TextTable.Find(index == 0 ? "smcap_Astro" : "smcap_Tactical"));
    mStates[0].mCaption.Clear();
    mStates[0].mCaptionColour = 0xffa0a0a0;
    SetCaptionAndTooltip(this, index == 0 ? "smtt_Astro" : "smtt_Tactical");
    mTooltip.AssignCStr(TextTable.Find(index == 0 ? "smtt_Astro" : "smtt_Tactical"));
    const GuiPoint size = GuiImageSize(normal);
    const float x = index == 0 ? 24.0f : 135.0f;
    SetRect({x, 13.0f, x + (size.X > 0 ? size.X : 100.0f), 13.0f + (size.Y > 0 ? size.Y : 20.0f)});
    BuildQuads();
}

bool StarMapViewButton::IsActive() { return mMap && mMap->mListView == mIndex; }

void StarMapViewButton::OnClick()
{
    if (mMap && !IsActive() && IsVisible())
        mMap->SetListView(mIndex);
}

StarMapListHeader::StarMapListHeader(GSStarMap* map) : GuiWidget("ELH", nullptr, GuiRect{0, 0, 10, 10}, map), mMap(map)
{
    const char* const names[4] = {"Gui\\StarMap\\TopRight", "Gui\\StarMap\\PipeTR", "Gui\\StarMap\\PipeV",
                                  "Gui\\StarMap\\PipeBR"};
    for (int i = 0; i < 4; ++i) {
        mTextures[i] = GuiTexture(names[i]);
        mFrame.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    }
    const GuiPoint size = GuiImageSize(mTextures[0]);
    const float w = size.X > 0 ? size.X : 250.0f, h = size.Y > 0 ? size.Y : 45.0f;
    const float x = float(map->mWidth) - w - 12.0f;
    SetRect({x, 0.0f, x + w, h});
    mAstro = new StarMapViewButton(this, map, 0);
    mTactical = new StarMapViewButton(this, map, 1);
    map->mChildren->Attach(this);
    Layout();
}

void StarMapListHeader::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mAbsRect;
    if (mTextures[0])
        DrawImage(ObjectBatch(mFrame, 0), {r.Left, r.Top}, mTextures[0], 0xFFFFFFFF, 65);
    const GuiPoint corner = GuiImageSize(mTextures[1]), bottom = GuiImageSize(mTextures[3]);
    const float px = r.Left + GuiImageSize(mTextures[0]).X, py = r.Top + 2.0f;
    if (mTextures[1])
        DrawImage(ObjectBatch(mFrame, 1), {px, py}, mTextures[1], 0xFFFFFFFF, 65);
    const float screenH = float(mMap ? mMap->mHeight : 768);
    const float bottomTop = screenH - 6.0f - bottom.Y;
    if (mTextures[2]) {
        const float vw = GuiImageSize(mTextures[2]).X;
        const float right = px + corner.X;
        if (bottomTop > py + corner.Y)
            DrawImageTileY(ObjectBatch(mFrame, 2), {right - vw, py + corner.Y, right, bottomTop}, mTextures[2],
                           0xFFFFFFFF, 65);
    }
    if (mTextures[3])
        DrawImageRight(ObjectBatch(mFrame, 3), {px + corner.X, bottomTop}, mTextures[3], 0xFFFFFFFF, 65);
}

void StarMapListHeader::DrawSelf(int layer)
{
    if (layer == 0)
        mFrame.Draw();
}

// ---- rows ---------------------------------------------------------------------------------------------

StarMapObjectItem::StarMapObjectItem(StarMapObjectList* list, GSStarMap* map, UEntity* object, bool own, bool tactical)
    : mObject(object), mMap(map), mOwnerList(list), mOwnGroup(own)
{
    mRoot = starmap::IsRootRow(object, tactical);
    for (int i = 0; i < 6; ++i)
        mQuads.AddQuads(nullptr, 0xFFFFFFFF, 65, 4, GuiTriFan)->SetVisible(false);
    // The name's batch holds text, the tree lines' batch up to four lines.
    delete mQuads.mBatches[1];
    mQuads.mBatches[1] = new GuiQuads(true, 128 * 4, 128 * 6, GuiTriList);
    mQuads.mBatches[1]->SetVisible(false);
    delete mQuads.mBatches[4];
    mQuads.mBatches[4] = new GuiQuads(true, 8, GuiLineList);
    mQuads.mBatches[4]->SetVisible(false);
    TakeLook();
    mExpand = 1.0f;
    mDirection = 0;
    mExpanded = false;
    if (!mRoot)
        FindParent();
    if (mParentRow) {
        mExpand = 0.0f;
        mShown = 0;
    }
}

bool StarMapObjectItem::TakeLook()
{
    mName = starmap::DisplayName(mObject);
    mLevel = starmap::DetectionLevel(mObject);
    mKind = starmap::DisplayKind(mObject);
    mIcon = mMap ? mMap->Icon32(mKind) : nullptr;
    mHasDetails = starmap::HasDetailsText(mObject);
    mDirty = 1;
    return mKind > 0 && mKind < starmap::KindCount;
}

void StarMapObjectItem::FindParent()
{
    if (!mOwnerList || mParentRow)
        return;
    for (UEntity* up = starmap::ParentLocation(mObject); up; up = starmap::ParentLocation(up)) {
        for (GuiListItem* item : mOwnerList->mItems) {
            auto* row = static_cast<StarMapObjectItem*>(item);
            if (row != this && row->mRoot && row->mObject == up) {
                mParentRow = row;
                ++row->mChildCount;
                row->mDirty = 1;
                return;
            }
        }
    }
}

float StarMapObjectItem::Height()
{
    const float h = (FontLine() + ObjectIconSize(mIcon).Y + 6.0f) * mExpand;
    return std::round(h);
}

void StarMapObjectItem::Update(float dt)
{
    if (!mOwnerList)
        return;
    if (!mOwnerList->mTactical && !mRoot && !mParentRow)
        FindParent();
    if (mParentRow && mDirection != 0) {
        mExpand += float(mDirection) * dt * 4.0f;
        if (mExpand >= 1.0f) {
            mExpand = 1.0f;
            mDirection = 0;
        } else if (mExpand <= 0.0f) {
            mExpand = 0.0f;
            mDirection = 0;
            SetVisible(false);
        }
        Invalidate(true);
    }
    if (starmap::DisplayKind(mObject) != mKind || starmap::DetectionLevel(mObject) != mLevel) {
        if (!TakeLook())
            mDelete = true;
        Invalidate(true);
    }
}

void StarMapObjectItem::Refresh()
{
    mDirty = 0;
    const GuiRect& r = mRect;
    const float x2 = r.Right, y = r.Top;
    const bool selected = mMap && mMap->mSelected == mObject;
    const GuiPoint size = ObjectIconSize(mIcon);
    const float right = x2 - (mRoot ? 11.0f : 20.0f);
    mIconRect = {right - size.X, y, right, y + size.Y};
    uint32_t colour = starmap::RelationColour(mObject);
    colour = ScaleRGB(colour, selected ? 2.0f : mHoverIcon ? 1.5f : 1.0f);
    colour = ScaleAlpha(colour, mExpand);
    GuiQuads* icon = mQuads.At(0);
    if (mIcon)
        DrawImageStretched(icon, mIconRect, mIcon, colour, starmap::TintedMode);
    else
        icon->SetVisible(false);
    GuiQuads* mark = mQuads.At(2);
    if (mHasDetails) {
        const float cy = (mIconRect.Top + mIconRect.Bottom) / 2.0f;
        DrawImageStretched(mark, {mIconRect.Left - 16.0f, cy - 6.0f, mIconRect.Left - 4.0f, cy + 6.0f},
                           GuiTexture("Gui\\StarMap\\IconInfoLst"), ScaleAlpha(0xffffffff, mExpand), 65);
    } else {
        mark->SetVisible(false);
    }
    const GuiFont* font = GuiDefaultFont();
    const float tw = font ? float(font->TextWidth(mName.c_str())) : 0.0f;
    mNameRect = {mIconRect.Right - tw, mIconRect.Bottom + 2.0f, mIconRect.Right, mIconRect.Bottom + 2.0f + FontLine()};
    if (font)
        mQuads.At(1)->SetTextRight({mIconRect.Right, mNameRect.Top}, mName.c_str(), colour, font, 128);
    // The tree, in the astro view.
    GuiQuads* tree = mQuads.At(3);
    GuiQuads* lines = mQuads.At(4);
    tree->SetVisible(false);
    lines->SetVisible(false);
    mTreeRect = {};
    const bool astro = mOwnerList && !mOwnerList->mTactical;
    const float cy = (mIconRect.Top + mIconRect.Bottom) / 2.0f;
    if (astro && mRoot && mChildCount > 0) {
        DTexture* button = GuiTexture(mExpanded ? "GUI\\TreeBtnMinus" : "GUI\\TreeBtnPlus");
        const GuiPoint bs = GuiImageSize(button).X > 0 ? GuiImageSize(button) : GuiPoint{12.0f, 12.0f};
        mTreeRect = {x2 - bs.X, cy - bs.Y / 2.0f, x2, cy + bs.Y / 2.0f};
        DrawImageStretched(tree, mTreeRect, button, mHoverTree ? 0xffadd8fa : LineColour, starmap::TintedMode);
        if (mExpanded) {
            const GuiPoint pts[2] = {{x2 - 4.0f, mTreeRect.Bottom + 1.0f}, {x2 - 4.0f, r.Bottom}};
            lines->SetPoints(pts, 2, LineColour, 0x42, GuiLineList);
        }
    } else if (astro && mParentRow) {
        bool last = true;
        const int at = Index();
        if (mOwnerList) {
            for (int k = at + 1; k >= 1 && k < mOwnerList->Count(); ++k) {
                auto* next = static_cast<StarMapObjectItem*>(mOwnerList->Item(k));
                if (next->mShown) {
                    last = next->mParentRow == nullptr;
                    break;
                }
            }
        }
        const GuiPoint pts[4] = {
            {mIconRect.Right + 2.0f, cy}, {x2 - 4.0f, cy}, {x2 - 4.0f, r.Top}, {x2 - 4.0f, last ? cy : r.Bottom}};
        lines->SetPoints(pts, 4, ScaleAlpha(LineColour, mExpand), 0x42, GuiLineList);
    }
    GuiQuads* grid = mQuads.At(5);
    if (selected) {
        GuiRect g{std::min(mIconRect.Left, mNameRect.Left) - 2.0f, mIconRect.Top - 2.0f,
                  std::max(mIconRect.Right, mNameRect.Right) + 2.0f, mNameRect.Bottom + 2.0f};
        DrawImageTiled(grid, g, GuiTexture("Gui\\Tactics\\OwnShipList\\shipselgrid"), ScaleAlpha(0xffffffff, mExpand),
                       65);
    } else {
        grid->SetVisible(false);
    }
}

void StarMapObjectItem::Draw()
{
    if (mDirty)
        Refresh();
    // The grid under the icon, then the rest.
    if (mQuads.At(5)->mVisible)
        mQuads.At(5)->Draw();
    for (int i = 0; i < 5; ++i)
        if (mQuads.At(i)->mVisible)
            mQuads.At(i)->Draw();
}

int StarMapObjectItem::HitTest(GuiPoint p)
{
    if (RectContains(mTreeRect, p) || RectContains(mIconRect, p) || RectContains(mNameRect, p))
        return 1;
    // Any point right of the icon (over the details mark, the name or the tree lines).
    return p.X >= mIconRect.Left - 16.0f && p.Y >= mRect.Top && p.Y < mRect.Bottom ? 1 : 0;
}

void StarMapObjectItem::OnMouseMove(GuiPoint p, int)
{
    const GuiPoint abs{p.X + mRect.Left, p.Y + mRect.Top};
    const bool icon = RectContains(mIconRect, abs) || RectContains(mNameRect, abs);
    const bool tree = RectContains(mTreeRect, abs);
    if (icon != mHoverIcon || tree != mHoverTree) {
        mHoverIcon = icon;
        mHoverTree = tree;
        Invalidate(false);
    }
}

void StarMapObjectItem::OnMouseLeave()
{
    if (mHoverIcon || mHoverTree) {
        mHoverIcon = mHoverTree = false;
        Invalidate(false);
    }
}

void StarMapObjectItem::GetTooltip(GuiPoint p, String& out)
{
    const GuiPoint abs{p.X + mRect.Left, p.Y + mRect.Top};
    if (RectContains(mIconRect, abs) || RectContains(mNameRect, abs))
        out.AssignCStr(starmap::TypeText(mObject).c_str());
    else
        out.Clear();
}

void StarMapObjectItem::OnPress(uint32_t button, int)
{
    if (button != GuiButtonLeft || !mMap)
        return;
    if (mHoverTree && mOwnerList) {
        if (mExpanded)
            mOwnerList->Collapse(this);
        else
            mOwnerList->Expand(this);
        return;
    }
    mMap->SelectObject(mObject, false);
}

void StarMapObjectItem::OnDoubleClick(uint32_t button, int)
{
    if (button == GuiButtonLeft && mMap)
        mMap->SelectObject(mObject, true);
}

// ---- the list -----------------------------------------------------------------------------------------

int StarMapCompareRows(GuiListItem* ai, GuiListItem* bi)
{
    auto* a = static_cast<StarMapObjectItem*>(ai);
    auto* b = static_cast<StarMapObjectItem*>(bi);
    if (StarMapListAstro) {
        // A row comes directly before its own children; others compare through their parents.
        for (int guard = 0; guard < 64; ++guard) {
            if (b->mParentRow == a)
                return -1;
            if (a->mParentRow == b)
                return 1;
            if (a->mParentRow == b->mParentRow)
                break;
            if (a->mParentRow && !b->mParentRow)
                a = a->mParentRow;
            else if (!a->mParentRow && b->mParentRow)
                b = b->mParentRow;
            else {
                a = a->mParentRow;
                b = b->mParentRow;
            }
        }
        const int ia = a->mOwnerList->NodeIndex(a->mObject), ib = b->mOwnerList->NodeIndex(b->mObject);
        const bool ca = starmap::IsCelestial(a->mObject), cb = starmap::IsCelestial(b->mObject);
        if (ca != cb)
            return ca ? -1 : 1;
        if (ca) {
            if (a->mObject->Kind != b->mObject->Kind)
                return a->mObject->Kind - b->mObject->Kind;
            return ia - ib;
        }
        if (a->mOwnGroup != b->mOwnGroup)
            return a->mOwnGroup ? -1 : 1;
        return ia - ib;
    }
    const int ia = a->mOwnerList->NodeIndex(a->mObject), ib = b->mOwnerList->NodeIndex(b->mObject);
    const bool ca = starmap::IsCelestial(a->mObject), cb = starmap::IsCelestial(b->mObject);
    if (ca != cb)
        return ca ? 1 : -1;
    if (ca)
        return ia - ib;
    if (a->mOwnGroup != b->mOwnGroup)
        return a->mOwnGroup ? -1 : 1;
    return ia - ib;
}

StarMapObjectList::StarMapObjectList(GuiWidget* panel, GSStarMap* map, const GuiRect& rect)
    : GuiList("List", panel, rect, panel), mMap(map)
{
    mMultiSelect = 0;
    mPassThrough = 1;
    mStep = 20.0f;
}

StarMapObjectItem* StarMapObjectList::Row(int index) const { return static_cast<StarMapObjectItem*>(Item(index)); }

StarMapObjectItem* StarMapObjectList::RowOf(const UEntity* object) const
{
    for (GuiListItem* item : mItems)
        if (static_cast<StarMapObjectItem*>(item)->mObject == object)
            return static_cast<StarMapObjectItem*>(item);
    return nullptr;
}

void StarMapObjectList::Rebuild()
{
    Clear();
    mPending = nullptr;
    mCountdown = 0;
    Update();
    if (mMap && mMap->mSelected)
        Select(mMap->mSelected);
}

void StarMapObjectList::Update()
{
    if (!mMap)
        return;
    mTactical = mMap->mListView == 1;
    std::vector<UEntity*> objects;
    mMap->NodeObjects(objects);
    mNodeIndex.clear();
    for (size_t i = 0; i < objects.size(); ++i)
        mNodeIndex.emplace(objects[i], int(i));
    // Rows of places that left the view go at once (their objects may be gone).
    bool changed = false;
    for (size_t k = 0; k < mItems.size();) {
        auto* row = static_cast<StarMapObjectItem*>(mItems[k]);
        if (mNodeIndex.count(row->mObject) == 0) {
            for (GuiListItem* other : mItems)
                if (static_cast<StarMapObjectItem*>(other)->mParentRow == row)
                    static_cast<StarMapObjectItem*>(other)->mParentRow = nullptr;
            delete row;
            changed = true;
        } else {
            ++k;
        }
    }
    std::unordered_map<const UEntity*, int> listed;
    for (GuiListItem* item : mItems)
        listed.emplace(static_cast<StarMapObjectItem*>(item)->mObject, 0);
    bool selectedAdded = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (UEntity* object : objects) {
            if (listed.count(object))
                continue;
            const bool own = starmap::ListsAsOwn(object, mTactical);
            const bool other = !own && starmap::ListsAsOther(object, mTactical);
            if (pass == 0 ? !own : !other)
                continue;
            AddItem(new StarMapObjectItem(this, mMap, object, own, mTactical));
            listed.emplace(object, 0);
            changed = true;
            selectedAdded = selectedAdded || object == mMap->mSelected;
        }
    }
    StarMapListAstro = !mTactical;
    // An unchanged list keeps its order: it is sorted when rows came or went.
    if (changed)
        Sort(StarMapCompareRows);
    if (mPending || mCountdown > 0) {
        if (--mCountdown < 0) {
            if (StarMapObjectItem* row = RowOf(mPending))
                ScrollIntoView(row);
            mPending = nullptr;
        }
    }
    if (selectedAdded)
        Select(mMap->mSelected);
}

void StarMapObjectList::Select(UEntity* object)
{
    StarMapObjectItem* row = RowOf(object);
    UEntity* pending = object;
    if (row && !row->mShown) {
        row->FindParent();
        if (StarMapObjectItem* root = row->mParentRow) {
            if (!root->mExpanded)
                Expand(root);
        } else {
            pending = nullptr;
        }
    } else if (!row) {
        UEntity* parent = starmap::ParentLocation(object);
        StarMapObjectItem* parentRow = parent ? RowOf(parent) : nullptr;
        if (parentRow) {
            if (!parentRow->mExpanded)
                Expand(parentRow);
        } else {
            pending = nullptr;
        }
    }
    mPending = pending;
    mCountdown = 2;
    for (GuiListItem* item : mItems)
        item->mDirty = 1;
    RequestLayout(LayoutItems);
}

void StarMapObjectList::Expand(StarMapObjectItem* root)
{
    if (!root)
        return;
    root->mExpanded = true;
    root->mDirty = 1;
    for (GuiListItem* item : mItems) {
        auto* row = static_cast<StarMapObjectItem*>(item);
        if (row->mParentRow == root && row->mExpand < 1.0f) {
            row->SetVisible(true);
            row->mDirection = 1;
        }
    }
    RequestLayout(LayoutFull);
}

void StarMapObjectList::Collapse(StarMapObjectItem* root)
{
    if (!root)
        return;
    root->mExpanded = false;
    root->mDirty = 1;
    for (GuiListItem* item : mItems) {
        auto* row = static_cast<StarMapObjectItem*>(item);
        if (row->mParentRow == root && row->mExpand > 0.0f)
            row->mDirection = -1;
    }
    RequestLayout(LayoutFull);
}

int StarMapObjectList::NodeIndex(const UEntity* object) const
{
    const auto it = mNodeIndex.find(object);
    return it == mNodeIndex.end() ? -1 : it->second;
}

bool StarMapObjectList::HitTest(GuiPoint p)
{
    // Only over a row's own area: elsewhere the pointer passes on to the map (camera drags).
    GuiPoint local{p.X - mAbsRect.Left, p.Y - mAbsRect.Top};
    GuiListItem* item = ItemAt(local);
    return item && item->HitTest(p);
}

void StarMapObjectList::OnUpdate(float dt, bool before)
{
    GuiList::OnUpdate(dt, before);
    if (!before)
        return;
    // Rows whose object stopped being displayable delete themselves after the pass.
    for (size_t k = 0; k < mItems.size();) {
        auto* row = static_cast<StarMapObjectItem*>(mItems[k]);
        if (row->mDelete) {
            for (GuiListItem* other : mItems) {
                auto* o = static_cast<StarMapObjectItem*>(other);
                if (o->mParentRow == row) {
                    o->mParentRow = nullptr;
                    o->SetVisible(true);
                    o->mExpand = 1.0f;
                }
            }
            if (row->mParentRow)
                --row->mParentRow->mChildCount;
            delete row;
            RequestLayout(LayoutFull);
        } else {
            ++k;
        }
    }
}

// ---- the panel ----------------------------------------------------------------------------------------

StarMapObjectPanel::StarMapObjectPanel(GSStarMap* map)
    : GuiWidget("ELP", nullptr,
                GuiRect{float(map->mWidth) - 182.0f, 45.0f, float(map->mWidth) - 2.0f, float(map->mHeight) - 60.0f},
                map),
      mMap(map)
{
    const float w = mRect.Width(), h = mRect.Height();
    const float sbw = 16.0f;
    mScrollBar = new GuiScrollBar(0, "SB", this, GuiRect{w - sbw, 0.0f, w, h}, this);
    mList = new StarMapObjectList(this, map, GuiRect{0.0f, 0.0f, w - sbw, h});
    mList->SetScrollBar(mScrollBar);
    map->mChildren->Attach(this);
    Layout();
}

void StarMapObjectPanel::OnUpdate(float dt, bool before)
{
    GuiWidget::OnUpdate(dt, before);
    if (before && mList)
        mList->Update();
}
