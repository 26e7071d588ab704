// The location and body nodes of the star-system view.
#include "astron/bodies/body_node.h"

#include <algorithm>
#include <cmath>

#include "astron/bodies/planet.h"
#include "astron/bodies/star_node.h"
#include "astron/orbit/orbit.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/scene/light_node.h"

namespace {

constexpr float kDegree = 0.017453292f;
// The most sprites an asteroid field's rocks or dust may hold, however large the field.
constexpr int32_t kMaxFieldSprites = 2000;

// Divides the draw by 32768 to get a fraction of the range, so a draw of 16384 gives the midpoint:
// Uniform(50, 70) then returns 60.
float Uniform(float lo, float hi) { return lo + (hi - lo) * float(VisualRand()) / 32768.0f; }

}  // namespace

// ---- AObjectNode -----------------------------------------------------------------------------------

AObjectNode::~AObjectNode()
{
    delete LightCloud;
    LightCloud = nullptr;
    ASystemScene* s = OwnerScene;
    // OwnerScene is still null when Init was refused at its first check. Nothing was linked then,
    // so there is nothing to take out.
    if (s) {
        if (PrevNode)
            PrevNode->NextNode = NextNode;
        else if (s->FirstNode == this)
            s->FirstNode = NextNode;
        if (NextNode)
            NextNode->PrevNode = PrevNode;
        else if (s->LastNode == this)
            s->LastNode = PrevNode;
        PrevNode = NextNode = nullptr;
        // Walking the addresses of the links lets the head and a middle node be removed the same
        // way. A node that never joined the dust list simply runs to its end.
        for (AObjectNode** link = &s->DustNodes; *link; link = &(*link)->NextDust)
            if (*link == this) {
                *link = NextDust;
                break;
            }
        // FocusOn runs while the scene's pointers still name this node. The loop after it then
        // clears those that still do, so none is left dangling.
        if (s->Focused == this)
            s->FocusOn(nullptr, 0.5f, false, false, false);
        AObjectNode** fields[] = {&s->PickedNode,   &s->SelectedNode, &s->Focused,   &s->PreviousFocused,
                                  &s->PendingFocus, &s->CloseUpNode,  &s->ScaleFrame};
        for (AObjectNode** f : fields)
            if (*f == this)
                *f = nullptr;
        if (s->SelectedBody == static_cast<void*>(this))
            s->SelectedBody = nullptr;
        // Children outlive their parent's node, so they are cut loose here. An orphan draws no
        // orbit ring, and a fog body without a parent measures its direction from the origin.
        for (AObjectNode* n = s->FirstNode; n; n = n->NextNode)
            if (n->ParentNode == this)
                n->ParentNode = nullptr;
    }
    // The entity's link is cleared only if it still names this node, so a newer node made for the
    // same entity keeps its link.
    if (Owner && uview::Node(*Owner) == this)
        uview::SetNode(*Owner, nullptr);
    Owner = nullptr;
}

// A failure after the linking below returns false with the node still in the scene's list and on
// its entity. The destructor undoes both, so a node that failed must still be deleted.
bool AObjectNode::Init(ASystemScene* scene, UEntity* object)
{
    if (!scene || !object || !SObject::Init(scene, nullptr, NodeKind::ObjectNode))
        return false;
    OwnerScene = scene;
    PrevNode = scene->LastNode;
    if (scene->LastNode)
        scene->LastNode->NextNode = this;
    else
        scene->FirstNode = this;
    scene->LastNode = this;
    Owner = object;
    uview::SetNode(*object, this);
    UEntity* parent = uview::Parent(*object);
    // The parent is looked up once, here, so its node has to be in the scene before the nodes of
    // its children are initialised.
    if (parent && uview::IsKind(*parent, KindLocation))
        ParentNode = scene->FindByObject(parent);

    const int32_t kind = uview::KindCode(*object);
    if (kind == KindStation || kind == KindGate || kind == KindNavPoint) {
        DrawAsPoint = true;
        Color = Vec4{1, 1, 1, 1};
    } else if (kind == KindFleet) {
        Fleet = object;
    } else if (kind == KindAsteroidField) {
        uview::FieldLook field = uview::AsteroidField(*object);
        LightCloud = new SLightNode;
        if (!LightCloud->Init(scene)) {
            delete LightCloud;
            LightCloud = nullptr;
            return false;
        }
        LightCloud->SetParent(this);
        LightCloud->UseParentWorld = true;
        const Vec3 half = field.SizeKm * uview::KmToAu;
        double v = double(field.SizeKm.x) * field.SizeKm.y * field.SizeKm.z;
        if (field.Rocks) {
            // The count is limited while it is still a double, so a huge volume cannot overflow
            // the integer. A field of 1000 x 1000 x 100 km gives 1e8 x 0.00001 = 1000 rocks, and
            // the limit of 2000 is reached at 2e8 cubic km.
            int32_t n = int32_t(std::min(v * 0.00001, double(kMaxFieldSprites)));
            if (n > 0 && !LightCloud->AddRandomSprites(Vec3{}, half, n, 20, 23, 0.00001f, ColorF{1, 1, 1, 1}))
                return false;
        }
        if (field.DustDensity > 0.0f) {
            // The factor falls with the cube of k as density grows: density 0.5 gives k = 0.8 and
            // a factor of 0.512, density 1 gives 0.6 and 0.216.
            float k = 1.0f - 0.4f * field.DustDensity;
            ColorF dust;
            ScaleColor(dust, k * k * k, field.DustColor);
            int32_t n = int32_t(std::min(v * 0.000001, double(kMaxFieldSprites)));
            if (n > 0 && !LightCloud->AddRandomSprites(Vec3{}, half, n, 25, 28, 0.0000325f, dust))
                return false;
            // Only fields with dust enter this list, at its head and after their sprites were
            // made, so a failure above leaves the list as it was.
            NextDust = scene->DustNodes;
            scene->DustNodes = this;
        }
    }
    OrbitAlpha = 1.0f;
    return true;
}

// The walk starts at the parent, so a node is not below itself, and a null argument gives false.
bool AObjectNode::IsBelow(const AObjectNode* node) const
{
    for (const AObjectNode* n = ParentNode; n; n = n->ParentNode)
        if (n == node)
            return true;
    return false;
}

void AObjectNode::Update(float dt)
{
    // Around a close-up frame the point is scaled with the node: (v + point) x zoom.
    Local = MatrixTranslation(OwnerScene->NodePoint(this));
    if (OwnerScene->ScaleFrame)
        Local = Local * MatrixScaling(OwnerScene->ZoomScale);
    Dirty = true;
    SObject::Update(dt);
    if (HideTimer > 0.0f)
        HideTimer = std::max(0.0f, HideTimer - dt);
    // The highlight's time starts to run only after the delay is used up. With a delay of 0.03 and
    // steps of 0.02, two updates go to the delay and the third is the first to shorten the
    // highlight.
    if (HighlightDelay > 0.0f)
        HighlightDelay -= dt;
    else if (HighlightTime > 0.0f)
        HighlightTime -= dt;
}

void AObjectNode::PreRender()
{
    // WorldPos is already in world space, so the device's world matrix must be the identity or the
    // point would be transformed twice.
    DS->SetWorld(MatrixIdentity());
    Project(nullptr);
    if (LightCloud)
        LightCloud->Attached = !(Owner && uview::IsVisible(*Owner));
}

void AObjectNode::Project(const Matrix* viewProj)
{
    int bits = DS->ProjectPoint(WorldPos, &ScreenPos, viewProj, nullptr, true);
    // All three low bits must be set for the point to count as visible. An owner that is missing
    // or hidden overrules this at the end, though the rectangle and the distance are still filled
    // in.
    Visible = bits == 7;
    ScreenRect[0] = ScreenPos.x - 1.0f;
    ScreenRect[1] = ScreenPos.y - 1.0f;
    ScreenRect[2] = ScreenPos.z - 1.0f;
    ScreenRect[3] = ScreenPos.x + 1.0f;
    ScreenRect[4] = ScreenPos.y + 1.0f;
    ScreenRect[5] = ScreenPos.z + 1.0f;
    Distance = Vec3Distance(WorldPos, Scene->CameraPos);
    if (!(Owner && uview::IsVisible(*Owner)))
        Visible = false;
}

void AObjectNode::SetDetail(bool on)
{
    Enabled = on;
    SetSubDetail(on);
}

void AObjectNode::SetSubDetail(bool on)
{
    if (LightCloud)
        LightCloud->SetEnabled(on);
}

float AObjectNode::ViewRadius() const
{
    if (LightCloud) {
        Vec3 half = (LightCloud->BoxMax - LightCloud->BoxMin) * 0.5f;
        // Uses the longest half side of the cloud's box: sides of 0.02, 0.01 and 0.01 give 0.01 x
        // 0.3 = 0.003.
        return std::max({half.x, half.y, half.z}) * 0.3f;
    }
    return 6.684587e-7f;  // 100 km
}

void AObjectNode::DrawOrbit() { DrawOrbitRing(); }

void AObjectNode::DrawOrbitRing()
{
    ASystemScene* s = OwnerScene;
    const AOrbit* orbit = Owner ? uview::Orbit(*Owner) : nullptr;
    // A ring needs a parent that is itself a body, since the ellipse is placed by the parent's
    // matrix. The negated comparison also turns away a pericenter that is not a number.
    if (!orbit || !(orbit->Pericenter > 0.0f) || !ParentNode || ParentNode->Kind != NodeKind::ObjectNode ||
        !ParentNode->BodyObject || HideTimer > 0.0f || !s->CircleVertices)
        return;
    // When zoomed in, only the rings of the frame node, the focused node and bodies under the same
    // planet as the frame remain. An entity with no planet above it is dropped even if the frame
    // has none either.
    if (s->ZoomScale > 1.0f && this != s->ScaleFrame && this != s->Focused) {
        UEntity* planet = uview::PlanetAncestor(*Owner);
        UEntity* framePlanet =
            s->ScaleFrame && s->ScaleFrame->Owner ? uview::PlanetAncestor(*s->ScaleFrame->Owner) : nullptr;
        if (!planet || planet != framePlanet)
            return;
    }
    ColorF c{DefaultColors[78][0], DefaultColors[78][1], DefaultColors[78][2], DefaultColors[78][3]};
    if (!BodyObject || uview::BodyType(*BodyObject) > 3)
        c.a *= 0.4f;
    // Blinking replaces the alpha, including the 0.4 reduction above, but OrbitAlpha is applied
    // afterwards and still fades it: at 0.5 the ring alternates between 0.5 and 0.05.
    if (HighlightTime > 0.0f)
        c.a = s->BlinkState ? 1.0f : 0.1f;
    c.a *= OrbitAlpha;
    Matrix parent = ParentNode ? ParentNode->World : s->ScaleMatrix;
    // The ring's first, opaque vertex lies at the body: the unit circle is turned by the body's
    // current angle on its orbit before the ellipse maps it onto the orbit.
    Matrix world = MatrixRotY(-uview::OrbitAngle(*Owner)) * orbit->Ellipse * parent;
    DS->SetWorld(world);
    DS->SetZBuffer(true, false);
    DS->DisableStage(0);
    DS->SetTextureFactor(ColorToArgb(c));
    // The ring's own colour comes from the texture factor and is multiplied by the vertex colours,
    // so one shared circle buffer serves every ring.
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::TFactor, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::TFactor, gfx::TexArg::Diffuse);
    DS->SetBlendMode(1);
    DS->SetFVF(gfx::FVF::XYZ | gfx::FVF::Diffuse);
    DS->SetStream(0, s->CircleVertices, sizeof(ASystemScene::CircleVertex));
    // A strip of n segments uses n + 1 vertices, so this count ends exactly on the buffer's last
    // vertex.
    DS->DrawPrimitive(gfx::PrimitiveType::LineStrip, 0, ASystemScene::CircleCount - 1);
    DS->SetBlendMode(0);
    DS->DisableStage(0);
    DS->SetZBuffer(false, false);
}

// ---- ABody -----------------------------------------------------------------------------------------

ABody::~ABody()
{
    delete StarNode;
    StarNode = nullptr;
    delete Surface;
    Surface = nullptr;
    // The flare and the trails belong to the scene's flare set and are handed back to it, not
    // deleted. Trails that a failed Init did not reach are null and skipped.
    if (Scene && Scene->FlareSet) {
        if (FogFlare)
            Scene->FlareSet->FreeItem(FogFlare);
        for (DFlareTrail*& t : FogTrails)
            if (t) {
                Scene->FlareSet->FreeLongItem(t);
                t = nullptr;
            }
    }
    FogFlare = nullptr;
    if (OwnerScene)
        for (ABody** link = &OwnerScene->Bodies; *link; link = &(*link)->NextBody)
            if (*link == this) {
                *link = NextBody;
                break;
            }
}

bool ABody::Init(ASystemScene* scene, UEntity* object)
{
    if (!AObjectNode::Init(scene, object))
        return false;
    BodyObject = object;
    // Bodies are appended at the tail, so the list keeps the order in which they were initialised.
    ABody** tail = &scene->Bodies;
    while (*tail)
        tail = &(*tail)->NextBody;
    *tail = this;
    BodyType = uview::BodyType(*object);
    if (BodyType == uview::Star) {
        // The pointer is stored before Init runs, so the destructor frees the star node even if
        // its Init fails. The planet surface below works the same way.
        StarNode = new AStarNode;
        return StarNode->Init(this);
    }
    if (BodyType == uview::FogBody) {
        DFlareSet* set = scene->FlareSet;
        if (!set)
            return false;
        FogFlare = set->AddItem();
        if (!FogFlare)
            return false;
        DFlares::SetBlendType(FogFlare, 8, false);
        FogFlare->Size = 1.0f;
        FogFlare->ColourA = ColorF{1, 1, 0.9f, 1};
        for (int32_t i = 0; i < TrailCount; ++i) {
            DFlareTrail* t = set->AddLongItem();
            if (!t)
                return false;
            FogTrails[i] = t;
            t->SetLifetime(5.0f, 5.0f, 0.0f, Uniform(50.0f, 70.0f));
            t->TextureSlot = 13;
            t->TexVScale = Uniform(5.0f, 10.0f);
            float w = Uniform(0.8f, 1.2f) * 0.040107522f;
            t->Width = w;
            t->EndWidth = 5.0f * w;
            t->EndOnFade = true;
            t->Blend = 2;
            float g = Uniform(0.2f, 0.3f);
            t->ColourA = t->ColourB = ColorF{g, g, 0.8f * g, g};
            float a = Uniform(-10.0f, 10.0f) * kDegree, e = Uniform(-10.0f, 10.0f) * kDegree;
            // Builds a unit vector within 10 degrees of +Z in each angle; both angles at zero give
            // (0, 0, 1). As its length is 1, the speed alone decides how fast the trail drifts.
            TrailDirs[i] = Vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
            // 0.006684587 AU is a million km, so each trail gets a speed between 0.8 and 1.2
            // million km per unit of time.
            TrailSpeeds[i] = Uniform(0.8f, 1.2f) * 0.006684587f;
        }
        return true;
    }
    Surface = new APlanet;
    return Surface->Init(this);
}

void ABody::Update(float dt)
{
    AObjectNode::Update(dt);
    if (BodyType != uview::FogBody || !FogFlare)
        return;
    // In a zoomed view the flare and its trails are switched off, and no trail points are added
    // until the zoom ends.
    if (OwnerScene->ZoomScale > 1.0f) {
        FogFlare->Active = false;
        for (DFlareTrail* t : FogTrails)
            if (t)
                t->Active = false;
        return;
    }
    FogFlare->Active = true;
    FogFlare->Position = WorldPos;
    Vec3 from = ParentNode ? ParentNode->WorldPos : Vec3{};
    Matrix turn;
    // The trail directions are stored around +Z and turned every update by the direction from the
    // parent to the body, so the tail follows the body around its orbit.
    MatrixOrientation(turn, Vec3Normalize(WorldPos - from));
    for (int32_t i = 0; i < TrailCount; ++i) {
        DFlareTrail* t = FogTrails[i];
        if (!t)
            continue;
        t->Active = true;
        t->Position = WorldPos;
        t->Drift = Vec3TransformNormal(TrailDirs[i], turn) * TrailSpeeds[i];
        // The point is added last, once this update's position and drift are set.
        t->AddPoint();
    }
}

// Only bodies with a surface take a radius from their entity. ViewRadius returns the stored value,
// so it has to be set before the view relies on it.
void ABody::SetRadius()
{
    if (Surface && BodyObject)
        Surface->Radius = uview::RadiusKm(*BodyObject) * uview::KmToAu;
}

void ABody::SetDetail(bool on)
{
    AObjectNode::SetDetail(on);
    if (Surface)
        Surface->SetDetail(on);
}

void ABody::SetSubDetail(bool on)
{
    AObjectNode::SetSubDetail(on);
    if (FogFlare)
        FogFlare->Active = on;
    for (DFlareTrail* t : FogTrails)
        if (t)
            t->Active = on;
}

float ABody::ViewRadius() const
{
    if (BodyType == uview::FogBody)
        return 0.033422936f;
    if (BodyType == uview::Star)
        return 0.1f;
    if (Surface) {
        // A ringed planet is framed by 0.7 of its ring's outer radius instead of by its own
        // radius.
        if (Surface->Ring)
            return Surface->Ring->OuterRadius * 0.7f;
        return Surface->Radius;
    }
    return AObjectNode::ViewRadius();
}

void ABody::DrawOrbit()
{
    // Unlike the base version, a body with its detail switched off draws no ring.
    if (Enabled)
        DrawOrbitRing();
}

void ABody::ResetHighlight()
{
    // Every node's running highlight is cleared first, so that this body's ring is the one that
    // blinks.
    if (OwnerScene)
        for (AObjectNode* n = OwnerScene->FirstNode; n; n = n->NextNode)
            n->HighlightTime = 0.0f;
    // A positive HideTimer would keep DrawOrbitRing from drawing, and a leftover delay would hold
    // back the countdown, so both are cleared before the highlight starts.
    HideTimer = 0.0f;
    HighlightDelay = 0.0f;
    HighlightTime = 0.5f;
}
