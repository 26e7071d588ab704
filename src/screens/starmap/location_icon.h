#pragma once
// LocationIcon: the icon of one place of the star system, drawn at the place's projected position in
// the colour of its owner's relation, with small markers around it for the stations, fleets, probes,
// gates and anomalies inside it that have no icon of their own on screen. It fades in and out over
// half a second as the place appears, as the camera zooms into another planet, or as it comes within
// 10 pixels of its parent's icon. A body larger on screen than 24 pixels is its own marker: its icon
// shows only under the pointer, and its hit area becomes a circle of 0.75 times its size.
#include "newgui/render/gui_quad_list.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GSStarMap;
class GuiQuads;
class UEntity;

class LocationIcon : public GuiWidget {
public:
    GUI_DECLARE_TYPE(LocationIcon, GuiWidget)

    static constexpr int MarkerCount = 13;
    static constexpr float FadeTime = 0.5f;

    LocationIcon(GSStarMap* map, UEntity* object, int index);
    ~LocationIcon() override;

    void GetTooltip(GuiPoint p, String& out) override;
    bool HitTest(GuiPoint p) override;
    void Open(bool animate) override;
    void Close(bool animate) override;
    bool HasOpenTransition() override { return true; }
    bool HasCloseTransition() override { return true; }
    bool OnMouseEnter() override { return true; }
    bool OnMouseMove(GuiPoint p, int modifiers) override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;

    void LayoutIcon();
    void SetMarkers();
    // Whether the icon itself is drawn (markers are drawn in any case).
    bool DrawsIcon() const;
    int MarkersSet() const;

    GSStarMap* mMap = nullptr;
    UEntity* mObject = nullptr;
    bool mMarkers[MarkerCount] = {};
    GuiPoint mCentre;
    bool mHovered = false;
    bool mCircular = false;
    bool mShown = false;
    bool mHiddenByZoom = false;
    DTexture* mTexture = nullptr;
    uint32_t mColour = 0;  // alpha from the fade, colour bytes from the relation
    float mAlpha = 0.0f;  // 0..1
    int mFade = 0;  // +1 fading in, -1 fading out
    float mBodyWidth = 0.0f;  // the body's width on screen (bodies only)
    GuiQuads* mIconQuads = nullptr;
    GuiQuads* mMarkerQuads[MarkerCount] = {};
};
