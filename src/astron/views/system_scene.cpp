// The star-system view: building, nodes, picking, star lights and the frame.
#include "astron/views/system_scene.h"

#include <algorithm>
#include <cmath>

#include "astron/bodies/body_node.h"
#include "astron/bodies/planet.h"
#include "astron/bodies/star_node.h"
#include "astron/sky/cosmic_background.h"
#include "astron/sky/mist_file.h"
#include "astron/views/universe_view.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dlight.h"
#include "basic/device/ds_resource.h"
#include "basic/device/dspace.h"
#include "basic/math/scalar.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/sprite.h"
#include "engine/fx/engine_fx.h"
#include "engine/wormhole/wormhole.h"

using namespace gfx;

// Builds the view of a star system or of the hub and serves its nodes. Init sets either System or
// Hub; for a system it makes the sky and the buffers, then walks the entity tree through
// AddChildren and AddObject to create nodes. Lookup, picking, detail and light methods walk the
// linked lists that start at FirstNode, Bodies and Stars. Node places go through NodePoint and
// NodePosition, which switch to the close-up frame while ScaleFrame is set.
int32_t ScenesLoading = 0;
void (*ShowLoadingHook)() = nullptr;

namespace {

// Counts the scene as loading while it builds and shows the loading picture.
struct LoadingScope {
    LoadingScope()
    {
        ++ScenesLoading;
        // The count is raised before the hook runs, so the hook already sees this scene as
        // loading.
        if (ShowLoadingHook)
            ShowLoadingHook();
    }
    ~LoadingScope() { --ScenesLoading; }
};

}  // namespace

// ---- building ------------------------------------------------------------------------------------------

void ASystemScene::BuildCircle(CircleVertex (&out)[CircleCount])
{
    float f = 0.0f;
    for (int32_t k = 0; k < CircleCount; ++k) {
        // The steps add up to only 0.9905 here (50 x 0.001 + 99 x 0.0095), so the last vertex is
        // set to a full turn to close the ring.
        if (k == CircleCount - 1)
            f = 1.0f;
        const float a = kTwoPi * f;
        out[k].Position = Vec3{std::cos(a), 0.0f, std::sin(a)};
        // Alpha falls with the fraction of the turn, from 255 at the start to 0 at the end, so the
        // closing vertex meets the first one fully transparent.
        const uint32_t alpha = uint32_t(std::lround((1.0f - f) * 255.0f));
        out[k].Colour = (alpha << 24) | 0x00ffffffu;
        // The first 50 steps cover just 18 degrees, which keeps the ring smooth near its bright
        // start; the rest are 9.5 times as long.
        f += k < 50 ? 0.001f : 0.0095f;
    }
}

bool ASystemScene::BuildCircleBuffer()
{
    BuildCircle(Circle);
    // Without a device the vertices are still computed and the call succeeds; BuildGlow does the
    // same.
    if (!DS)
        return true;
    CircleVertices =
        DS->CreateVertexBuffer(FVF::XYZ | FVF::Diffuse, sizeof(CircleVertex), CircleCount, Circle, 0, Pool::Managed);
    return CircleVertices != nullptr;
}

bool ASystemScene::BuildGlow()
{
    Glow.Build();
    if (!DS)
        return true;
    GlowVertices = DS->CreateVertexBuffer(GlowVertexFVF, sizeof(GlowVertex), uint32_t(Glow.Vertices.size()),
                                          Glow.Vertices.data(), 0, Pool::Managed);
    GlowIndices = DS->CreateIndexBuffer(uint32_t(Glow.Indices.size()), Glow.Indices.data(), 0, Pool::Managed);
    return GlowVertices && GlowIndices;
}

ASystemScene::~ASystemScene()
{
    Clear();  // the nodes first: they refer back to the view's lists
    FirstNode = LastNode = nullptr;
    Bodies = nullptr;
    Stars = nullptr;
    delete FogSprite;
    FogSprite = nullptr;
    if (CircleVertices)
        CircleVertices->Release();
    if (GlowVertices)
        GlowVertices->Release();
    if (GlowIndices)
        GlowIndices->Release();
    CircleVertices = nullptr;
    GlowVertices = nullptr;
    GlowIndices = nullptr;
    if (SpecularTexture)
        SpecularTexture->Release();
    SpecularTexture = nullptr;
}

bool ASystemScene::Init(EngineFx* owner, UEntity* object, DSpace* device)
{
    // The scope's destructor lowers the count on every return below, failures included.
    LoadingScope loading;
    Create(owner, device, true);
    if (FlareSet)
        FlareSet->LoadTextures(true, true, true, true, true);
    FogSprite = DS ? Sprite::Create(DS) : nullptr;
    if (FogSprite)
        FogSprite->Fade.Intensity = 0.0f;
    if (!object)
        return false;
    // Exactly one of System and Hub is set from here on, and the rest of Init chooses by System.
    if (uview::KindCode(*object) == KindUlvax)
        Hub = object;
    else if (uview::IsKind(*object, KindSystem))
        System = object;
    else
        return false;
    Stars = nullptr;
    const uview::SkyLook sky = uview::Sky(*object);
    if (System) {
        uview::SetVisibleOnStarmap(*System);
        if (DS)
            SpecularTexture = DS->GetTexture("fx\\specular");
        BuildGlow();
        BuildCircleBuffer();
        Background = new ASystemBackground;
        if (!Background->InitSystemBackground(this, sky.Background, sky.NumStars))
            return false;
        if (!sky.FileName.empty() && Background->Mist) {
            const std::string name = sky.FileName + ".bg";
            // Only a Bad result fails the scene; with any other result the sky is built again and
            // loading goes on.
            if (ReadMistFile(name.c_str(), "SYSTEMBG", *Background->Mist) == MistFileResult::Bad)
                return false;
            // The system's nebulae go on top of its generated sky.
            if (!Background->BuildSky(sky.Background, sky.NumStars))
                return false;
        }
        AddChildren(System, false);
    } else {
        Background = new ASystemBackground;
        if (!Background->InitSystemBackground(this, sky.Background, -sky.NumStars))
            return false;
        Background->SpinSpeed = 1.0f;
        Background->StretchLevel = 1.0f;
        auto* wormhole = new SWormhole;
        HubWormhole = wormhole;
        if (!wormhole->Init(this, 100000.0f, 15, sky.HubColor, 40))
            return false;
        wormhole->InEnvMap = true;
        HubStar = new AStarNode;
        const ColorF c = sky.HubColor;
        // Red is dimmed most and blue least, so a white hub colour gives the bluish light 0.6,
        // 0.75, 0.9.
        if (!HubStar->InitHub(this, ColorF{c.r * 0.6f, c.g * 0.75f, c.b * 0.9f, c.a}))
            return false;
    }
    Restore();
    Camera.LogZoom = true;
    Camera.MinDistance = 0.0f;
    // The two views differ widely in scale: the hub starts 50000 from its centre with a limit of
    // 100000, a system 1 from its centre with a limit of 100.
    if (Hub) {
        Camera.MaxDistance = 100000.0f;
        Camera.LookAt(Vec3{0, 0, 50000}, Vec3{}, 0.0f);
    } else {
        Camera.MaxDistance = 100.0f;
        Camera.LookAt(Vec3{0, 0, 1}, Vec3{}, 0.0f);
    }
    Camera.Update(0.0f);  // the eye the first frame measures the close-up by
    ProjectionScale.Set(Vec3{1, 0, 0});
    ProjectionScale.SetLinear(true);
    ZoomScale = 1.0f;
    AmbientColor = ColorF{1, 1, 1, 1};
    Update(0.0f);
    return true;
}

// ---- nodes -----------------------------------------------------------------------------------------------

bool ASystemScene::AddObject(UEntity* object, bool checkReady)
{
    if (!object)
        return false;
    // An object that already has a node counts as done, and its children are not visited again.
    if (uview::Node(*object))
        return true;
    // Select casts the node of a celestial object to ABody, so this choice of class and that cast
    // must stay in step.
    AObjectNode* node = uview::KindCode(*object) == KindCelestial ? new ABody : new AObjectNode;
    // AllReady is asked only after a successful Init and only on request. A failed node is deleted
    // and its children are never reached.
    if (!node->Init(this, object) || (checkReady && !node->AllReady())) {
        DeleteNode(node);
        return false;
    }
    // While nothing has the focus, the first node that passes this test takes it.
    if (!Focused && node->Kind == NodeKind::ObjectNode && node->BodyObject)
        FocusOn(node, 0.5f, false, false, false);
    // AddObject and AddChildren call each other, so the whole tree of locations is added depth
    // first, a parent before its children.
    return AddChildren(object, checkReady);
}

bool ASystemScene::AddChildren(UEntity* object, bool checkReady)
{
    // The result of AddObject is ignored: a child that fails loses its own branch, but its
    // siblings are still added and the call returns true.
    for (UEntity* child = uview::FirstChild(*object); child; child = uview::NextSibling(*child))
        if (uview::IsKind(*child, KindLocation))
            AddObject(child, checkReady);
    return true;
}

AObjectNode* ASystemScene::FindByObject(const UEntity* object) const
{
    for (AObjectNode* n = FirstNode; n; n = n->NextNode)
        if (n->Owner == object)
            return n;
    return nullptr;
}

AObjectNode* ASystemScene::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (AObjectNode* n = FirstNode; n; n = n->NextNode)
        if (n->Owner && StrICmp(uview::NameKey(*n->Owner), name) == 0)
            return n;
    return nullptr;
}

void ASystemScene::DeleteNode(AObjectNode* node)
{
    if (!node)
        return;
    // The children outlive their parent, so their links are cleared first; otherwise NodePoint
    // would climb through a deleted node.
    for (AObjectNode* n = FirstNode; n; n = n->NextNode)
        if (n->ParentNode == node)
            n->ParentNode = nullptr;
    delete node;
}

void ASystemScene::RemoveObject(UEntity* object) { DeleteNode(FindByObject(object)); }

void ASystemScene::RefreshNodes()
{
    if (!DS)
        return;
    const Matrix viewProj = View * Projection;
    for (AObjectNode* node = FirstNode; node; node = node->NextNode)
        node->Project(&viewProj);
}

void ASystemScene::PickAt(float x, float y)
{
    PickedNode = nullptr;
    // The pick is cleared before this test, so a point outside the window leaves no node picked.
    if (x < 0.0f || y < 0.0f || (DS && (x > float(DS->Width) || y > float(DS->Height))))
        return;
    float best = 0.0f;
    for (AObjectNode* n = FirstNode; n; n = n->NextNode) {
        const float* r = n->ScreenRect;
        if (!(x > r[0] && x < r[3] && y > r[1] && y < r[4]))
            continue;
        const float area = (r[3] - r[0]) * (r[4] - r[1]);
        // The smallest area wins whatever the list order: a moon of 10 x 10 pixels beats a planet
        // of 200 x 200 around it. Of equal areas the first in the list stays.
        if (!PickedNode || area < best) {
            PickedNode = n;
            best = area;
        }
    }
}

void ASystemScene::Select(UEntity* object)
{
    // An object without a node clears both the selected node and the selected body.
    SelectedNode = FindByObject(object);
    SelectedBody = SelectedNode && object && uview::KindCode(*object) == KindCelestial
                       ? static_cast<ABody*>(SelectedNode)
                       : nullptr;
}

Vec3 ASystemScene::NodePoint(const AObjectNode* node) const
{
    if (!node->Owner)
        return Vec3{};
    if (!ScaleFrame || !ScaleFrame->Owner)
        return uview::Position(*node->Owner);
    if (node == ScaleFrame)
        return Vec3{};
    if (node->IsBelow(ScaleFrame)) {
        // Summing the short steps up to the frame keeps precision that a difference of absolute
        // positions loses: near 30 AU a float moves in steps of about 0.000002 AU, roughly 300 km.
        Vec3 sum{};
        for (const AObjectNode* n = node; n && n != ScaleFrame; n = n->ParentNode)
            sum += uview::RelativePosition(*n->Owner);
        return sum;
    }
    return uview::Position(*node->Owner) - uview::Position(*ScaleFrame->Owner);
}

Vec3 ASystemScene::NodePosition(const AObjectNode* node) const
{
    Vec3 p = NodePoint(node);
    // The scale applies only around a close-up frame; at 2000, an offset of 0.001 AU becomes 2
    // units.
    return ScaleFrame ? p * ZoomScale : p;
}

float ASystemScene::SystemRadius() const
{
    // The radius is never below 30: a farthest body at 12 still gives 30, one at 45 gives 45.
    float r = 30.0f;
    for (ABody* b = Bodies; b; b = b->NextBody)
        if (b->Owner)
            r = std::max(r, Vec3Length(uview::Position(*b->Owner)));
    return r;
}

// ---- detail ------------------------------------------------------------------------------------------------

void ASystemScene::DrawOrbits()
{
    for (AObjectNode* n = FirstNode; n; n = n->NextNode)
        n->DrawOrbit();
}

void ASystemScene::SetAllDetail()
{
    for (AObjectNode* n = FirstNode; n; n = n->NextNode)
        n->SetDetail(true);
}

void ASystemScene::DropFarDetail(AObjectNode* node)
{
    if (!node || !node->Owner)
        return;
    node->SetSubDetail(false);
    // A node on or in a body of at most 100 km radius also takes the detail from that body, which
    // the distance test below would spare for being near.
    if (UEntity* body = uview::EnclosingBody(*node->Owner))
        if (uview::RadiusKm(*body) <= 100.0f)
            if (AObjectNode* bodyNode = FindByObject(body))
                bodyNode->SetDetail(false);
    const Vec3 here = uview::Position(*node->Owner);
    for (AObjectNode* n = FirstNode; n; n = n->NextNode) {
        if (n == node || !n->Owner)
            continue;
        // Bodies with a star node are passed over, so the distance never costs them their detail.
        // The cast needs BodyObject to be set only on ABody nodes.
        if (n->BodyObject && static_cast<ABody*>(n)->StarNode)
            continue;
        if (Vec3Distance(uview::Position(*n->Owner), here) >= 0.15f)
            n->SetDetail(false);
    }
    // This comes after the loops that drop detail, so the surfaces of enabled bodies end up
    // detailed even when far away.
    for (ABody* b = Bodies; b; b = b->NextBody)
        if (b->Enabled && b->Surface)
            b->Surface->SetDetail(true);
}

void ASystemScene::ShowNearSurfaces(UEntity* object)
{
    if (!object)
        return;
    const Vec3 here = uview::Position(*object);
    // The distance is the one DropFarDetail uses, so both agree on what is near; here Enabled does
    // not matter.
    for (ABody* b = Bodies; b; b = b->NextBody)
        if (b->Surface && b->Owner && Vec3Distance(uview::Position(*b->Owner), here) < 0.15f)
            b->Surface->SetDetail(true);
}

// ---- star lights ---------------------------------------------------------------------------------------------

void ASystemScene::ApplyStarLights(float ambient, float diffuse, float specular)
{
    for (AStarNode* s = Stars; s; s = s->NextStar)
        s->ApplyLight(ambient, diffuse, specular);
}

void ASystemScene::DisableStarLights()
{
    for (AStarNode* s = Stars; s; s = s->NextStar)
        if (s->Light)
            s->Light->Enable(false);
}

void ASystemScene::HideStarFlares()
{
    for (AStarNode* s = Stars; s; s = s->NextStar)
        if (s->Brightness > 0.0f && s->StarFlare)
            s->StarFlare->Active = false;
}

void ASystemScene::UpdateStarLights(const Vec3& position, float minEclipseRadius)
{
    StarBrightness = 0.0f;
    StarColorSum = ColorF{0, 0, 0, 1};
    for (AStarNode* s = Stars; s; s = s->NextStar) {
        // PlaceLight comes before the sums because they read the star's Brightness for this
        // viewing position.
        s->PlaceLight(position, minEclipseRadius);
        StarBrightness += s->Brightness;
        // A star that gives any light adds its full colour, not weighted by brightness, and
        // nothing is clamped: two lit white stars give 2, 2, 2. Alpha stays 1.
        if (s->Brightness > 0.0f) {
            StarColorSum.r += s->StarColor.r;
            StarColorSum.g += s->StarColor.g;
            StarColorSum.b += s->StarColor.b;
        }
    }
    StarColor = StarColorSum;
}
