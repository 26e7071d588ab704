#pragma once
// The nodes of the star-system view: AObjectNode shows one universe location (station, gate,
// navigation point, asteroid field, fleet, probe...), ABody a celestial body with what it looks like:
// a star node with its flare and light for a star, a glowing flare with ten drifting cloud trails for a
// fog body, or a planet surface for any other body. Nodes take their place from their object every
// frame, keep a screen point and rectangle for picking, draw their orbit ring (which blinks for a
// moment when highlighted) and switch their detail on and off as the view asks.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class ASystemScene;
class AStarNode;
class APlanet;
class SLightNode;
class DFlareItem;
class DFlareTrail;
class UEntity;

namespace NodeKind {
inline constexpr int32_t ObjectNode = 60;
}  // namespace NodeKind

class AObjectNode : public SObject {
public:
    // Deletes the asteroid cloud, leaves the view's lists, clears every view field that refers to the
    // node (a focused node is first refocused to none) and the object's node pointer.
    ~AObjectNode() override;

    // A root node of kind 60 in the view for the object; see body_node.cpp.
    virtual bool Init(ASystemScene* scene, UEntity* object);
    bool Prepare() override { return true; }
    void Update(float dt) override;
    void PreRender() override;
    // Places the node on the screen: its screen position and rectangle, its shown flag and its
    // distance from the camera, projected with viewProj (none: the device's matrices).
    void Project(const Matrix* viewProj);

    // The surface radius follows the body's radius (bodies only).
    virtual void SetRadius() { }
    // Enabled := on, then the sub-detail.
    virtual void SetDetail(bool on);
    // Switches the asteroid cloud (and a fog body's flare and trails).
    virtual void SetSubDetail(bool on);
    // The radius the camera keeps its distances by, in AU.
    virtual float ViewRadius() const;
    // The orbit ring around the parent body, faded along the orbit; see body_node.cpp.
    virtual void DrawOrbit();

    // True when the node lies below the given node in the node tree.
    bool IsBelow(const AObjectNode* node) const;

    AObjectNode* ParentNode = nullptr;
    ASystemScene* OwnerScene = nullptr;
    UEntity* Owner = nullptr;
    UEntity* BodyObject = nullptr;
    UEntity* Fleet = nullptr;
    SLightNode* LightCloud = nullptr;
    float HideTimer = 0.0f;
    float HighlightDelay = 0.0f;
    float HighlightTime = 0.0f;
    float OrbitAlpha = 0.0f;
    Vec3 ScreenPos{};
    float ScreenRect[6] = {};  // left, top, depth, right, bottom, depth
    // Links of the view's node list and of its list of nodes with asteroid dust.
    AObjectNode* PrevNode = nullptr;
    AObjectNode* NextNode = nullptr;
    AObjectNode* NextDust = nullptr;

protected:
    // The orbit drawing without the Enabled test of body nodes.
    void DrawOrbitRing();
};

class ABody : public AObjectNode {
public:
    static constexpr int32_t TrailCount = 10;

    // Releases the star node and the surface, frees the fog flare and trails and leaves the bodies.
    ~ABody() override;

    bool Init(ASystemScene* scene, UEntity* object) override;
    void Update(float dt) override;
    void SetRadius() override;
    void SetDetail(bool on) override;
    void SetSubDetail(bool on) override;
    float ViewRadius() const override;
    void DrawOrbit() override;

    // Stops the blinking of every node of the view and makes this body's orbit blink for half a second.
    void ResetHighlight();

    AStarNode* StarNode = nullptr;
    APlanet* Surface = nullptr;
    DFlareItem* FogFlare = nullptr;
    DFlareTrail* FogTrails[TrailCount] = {};
    Vec3 TrailDirs[TrailCount] = {};
    float TrailSpeeds[TrailCount] = {};
    int32_t BodyType = 0;
    // Link of the view's list of bodies.
    ABody* NextBody = nullptr;
};
