// Planet surfaces of the star-system view: detail, textures, lighting passes, spots, glow and
// surface-battle flashes.
#include "astron/bodies/planet.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "astron/bodies/body_node.h"
#include "astron/bodies/star_node.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/texture.h"
#include "engine/flare/sprite.h"
#include "engine/fx/efx_def.h"
#include "engine/scene/scene.h"

using namespace gfx;

// Builds, lights and draws a body's surface and its ring. SetDetail decides which geometry exists,
// PreRender then settles visibility each frame and loads or releases the textures to match, and
// Render picks its passes from the textures that are loaded at that moment. The planet owns its
// ring, spot sphere and auxiliary model, while the ring keeps a pointer back and clears the
// planet's when it goes. Drawing shares the device states and the view's star lights, so each draw
// first has the lights updated for its own position.
SScene* SurfaceBattleScene = nullptr;
DFlareSet* SurfaceBattleFlares = nullptr;

namespace {

// The sphere meshes are built with these vertex formats and the fixed-function passes set them
// again before drawing, so both uses must stay in step.
constexpr uint32_t kSphereFvf = 1311506;
constexpr uint32_t kSpotFvf = 65858;

// True when a texture of that name opens through the data packs.
bool TextureFileExists(DSpace* ds, const std::string& name)
{
    // An empty name is refused here because ".tex" alone would otherwise be looked up.
    if (!PackChain || name.empty())
        return false;
    std::unique_ptr<InFile> file(PackChain->OpenFile((name + ".tex").c_str(), ds->TexturePath, {}));
    return file != nullptr;
}

// Black with an alpha of exactly 1 stands for "no colour"; black with another alpha still counts
// as a colour.
bool IsNoColour(const ColorF& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 1.0f; }

ColorValue Value(const ColorF& c) { return ColorValue{c.r, c.g, c.b, c.a}; }

std::string LimitName(const std::string& name) { return name.substr(0, PlanetTextureNameMax); }

}  // namespace

// ---- APlanet -----------------------------------------------------------------------------------------

APlanet::~APlanet()
{
    // This goes first because it also switches the ring's detail off, which needs the ring alive.
    SetDetail(false);
    delete Ring;
    Ring = nullptr;
}

bool APlanet::Init(ABody* body)
{
    // The node starts with an empty mesh as a placeholder; SetDetail swaps the real geometry in
    // and out later.
    DMesh* null = MakeNullMesh(body->DS);
    bool made = SMeshObject::Init(body->Scene, null, body, NodeKind::Planet);
    if (null)
        null->Release();
    (void)made;
    // These three fields must be set before the ring is made, since its Init copies them from the
    // planet.
    OwnerScene = body->OwnerScene;
    BodyObject = body->Owner;
    BodyNode = body;
    uview::BodyLook look = uview::Body(*BodyObject);
    TextureName = LimitName(look.Mesh);
    if (!look.RingTexture.empty()) {
        Ring = new APlanetRing;
        Ring->Init(this);
    }
    Radius = uview::RadiusKm(*BodyObject) * uview::KmToAu;
    Scaled = true;
    // SetDetail returns early when the state does not change, so the flag has to be off for the
    // next call to build anything. If the spheres cannot be made it stays off, and Init still
    // returns true.
    Enabled = false;
    SetDetail(true);
    return true;
}

void APlanet::SetDetail(bool on)
{
    // The ring is told before the early return below, so it follows the request even when the
    // planet's own state already matches; it has its own test for no change.
    if (Ring)
        Ring->SetDetail(on);
    if (on == Enabled)
        return;
    if (on) {
        // A mesh with the texture's name takes precedence over the sphere, and ModelMesh then
        // turns off the texture loading and the surface passes.
        DMesh* mesh = TextureName.empty() ? nullptr : DS->FindMesh(TextureName.c_str());
        ModelMesh = mesh != nullptr;
        if (!mesh) {
            mesh = MakeSphereSect(DS, 0.0f, kTwoPi, 1, SphereSegments, kHalfPi, -kHalfPi, 1, SphereRows, 0.0f, 1.0f,
                                  0.0f, 1.0f, false, false, kSphereFvf);
            // The spot sphere has the same angles, segments and rows as the surface, so the two
            // cover the same shape when drawn over each other. Its texture range is all zero,
            // because SpotMatrix supplies the mapping.
            DMesh* spot = MakeSphereSect(DS, 0.0f, kTwoPi, 1, SphereSegments, kHalfPi, -kHalfPi, 1, SphereRows, 0.0f,
                                         0.0f, 0.0f, 0.0f, false, false, kSpotFvf);
            if (!mesh || !spot) {
                if (mesh)
                    mesh->Release();
                if (spot)
                    spot->Release();
                // Enabled is still false here, so a later call with on set tries again.
                return;
            }
            // The planet keeps the reference it got from making the sphere and gives it back when
            // the detail goes off.
            SpotSphere = spot;
        }
        SetMesh(mesh, true);
        mesh->Release();
        if (ModelMesh) {
            SetPartState("def", false, true, 0.0f);
        } else {
            if (Parts.First)
                Parts.First->Enabled = false;  // the planet draws the sphere itself
            const uview::BodyLook look = uview::Body(*BodyObject);
            const std::string bump = TextureName + "__bump";
            const std::string night = TextureName + "__night";
            // An empty name means "no such map" to LoadTextures. A surface "rock" looks for
            // "rock__bump" and "rock__night"; the normal map also needs the four-texture shaders,
            // and the night map is dropped for bodies without a night side.
            BumpName = DS->FourTextureShaders && TextureFileExists(DS, bump) ? bump : std::string();
            NightName = !look.NoNightSide && TextureFileExists(DS, night) ? night : std::string();
        }
        const uview::BodyLook look = uview::Body(*BodyObject);
        if (!look.AuxMesh.empty()) {
            auto* aux = new SMeshObject;
            // AuxMesh is set only for a model that is completely ready, so a non-null pointer is
            // one the planet must delete.
            if (aux->InitByName(Scene, look.AuxMesh.c_str(), this, NodeKind::PlanetAux) && aux->AllReady()) {
                aux->Local = MatrixScaling(look.AuxScale);
                aux->SetPartState("def", false, true, 0.0f);
                AuxMesh = aux;
            } else {
                delete aux;
            }
        }
        Enabled = true;
        return;
    }
    if (SpotSphere) {
        SpotSphere->Release();
        SpotSphere = nullptr;
    }
    if (DMesh* null = MakeNullMesh(DS)) {
        SetMesh(null, true);
        null->Release();
    }
    // LoadTextures does nothing while this flag is set, so it is cleared before the release.
    ModelMesh = false;
    LoadTextures(false);
    if (AuxMesh) {
        delete AuxMesh;
        AuxMesh = nullptr;
    }
    Enabled = false;
}

void APlanet::SetTexture(const char* name)
{
    std::string next = name && *name ? std::string(name) : uview::Body(*BodyObject).Mesh;
    // The name is cut before the comparison, so a longer name that shares its first 51 characters
    // with the current one changes nothing. The comparison ignores case.
    next = LimitName(next);
    if (StrICmp(next.c_str(), TextureName.c_str()) == 0)
        return;
    bool was = Enabled;
    // The old geometry and textures must go before the name changes, because the new mesh and map
    // names are derived from it when the detail comes back. A planet whose detail was off only
    // takes the new name.
    SetDetail(false);
    TextureName = next;
    SetDetail(was);
}

void APlanet::LoadTextures(bool on)
{
    if (ModelMesh)
        return;
    if (on) {
        // PreRender calls this every frame; a day texture already held means the set is loaded and
        // must not be fetched again.
        if (!Enabled || DayTexture)
            return;
        DayTexture = TextureName.empty() ? nullptr : DS->GetTexture(TextureName.c_str());
        if (!BumpName.empty())
            BumpTexture = DS->GetTexture(BumpName.c_str());
        if (!NightName.empty())
            NightTexture = DS->GetTexture(NightName.c_str());
        return;
    }
    for (DTexture** t : {&NightTexture, &BumpTexture, &DayTexture})
        if (*t) {
            (*t)->Release();
            *t = nullptr;
        }
}

void APlanet::Update(float dt)
{
    // The scale is applied first and the body's orientation after it. Both are rebuilt each frame,
    // and Dirty marks the changed matrix.
    Local = MatrixScaling(Radius) * uview::Orientation(*BodyObject);
    Dirty = true;
    SMeshObject::Update(dt);
    if (SurfaceBattleScene && SurfBattle) {
        SurfBattleTimer -= dt;
        if (SurfBattleTimer <= 0.0f) {
            SurfaceBattleFlash();
            // The factor is 0.8 / 32768, so a draw of 16384 gives 0.2 + 0.4 = 0.6 until the next
            // flash. The timer starts at 0, which makes the first flash come at the first update
            // of a battle.
            SurfBattleTimer = 0.2f + float(VisualRand()) * 2.4414063e-05f;
        }
    }
}

// Needs SurfaceBattleScene to be set, which Update checks before calling. One random size drives
// the timing too: a draw of 16384 gives a size of 1.0, an attack of 0.5 and a decay of 5.0, so
// bigger flashes last longer. The second colour lies at random between orange and white.
void APlanet::SurfaceBattleFlash()
{
    auto def = std::make_unique<EfxDef>();
    float s = 0.5f + float(VisualRand()) / 32768.0f;
    def->Flare.Type = 11;
    def->Flare.Flags = 0x1;  // no depth test: the flash shows through the surface it sits on
    def->Flare.Size = s;
    def->Flare.Color = ColorF{1, 1, 1, 1};
    const ColorF orange{1, 0.5f, 0, 1};
    def->Flare.ColorB = ColorLerp(orange, ColorF{1, 1, 1, 1}, float(VisualRand()) / 32768.0f);
    def->Flare.Attack = 0.5f * s;
    def->Flare.Decay = 5.0f * s;
    Vec3 dir;
    RandomUnitVector(dir, VisualRand);
    // World contains the radius scale, so a unit direction ends up on the surface at a random
    // spot.
    Vec3 at = Vec3TransformCoord(dir, World);
    SurfaceBattleScene->AddEffectDef(*def, 0.1f, &at,
                                     SurfaceBattleFlares ? SurfaceBattleFlares : SurfaceBattleScene->FlareSet);
}

void APlanet::PreRender()
{
    if (!uview::IsVisible(*BodyObject) || (OwnerScene->FogSprite && OwnerScene->FogSprite->Fade.Intensity == 1.0f)) {
        Visible = false;
        return;
    }
    UpdateVisibility();
    // The body node gets the flag and rectangle before the zoom test below, so a planet hidden
    // only by that test still leaves its node marked visible.
    BodyNode->Visible = Visible;
    BodyNode->ScreenRect[0] = ScreenMin.x;
    BodyNode->ScreenRect[1] = ScreenMin.y;
    BodyNode->ScreenRect[2] = ScreenMin.z;
    BodyNode->ScreenRect[3] = ScreenMax.x;
    BodyNode->ScreenRect[4] = ScreenMax.y;
    BodyNode->ScreenRect[5] = ScreenMax.z;
    if (Visible) {
        // WorldPos is already in world space, so the device's world matrix must be identity for
        // the projection.
        DS->SetWorld(MatrixIdentity());
        DS->ProjectPoint(WorldPos, &BodyNode->ScreenPos, nullptr, nullptr, true);
    }
    // While the view is zoomed in, planets more than 0.15 from the body in the scale frame are not
    // drawn.
    if (OwnerScene->ZoomScale > 1.0f && OwnerScene->ScaleFrame && OwnerScene->ScaleFrame->Owner &&
        Vec3Distance(uview::Position(*BodyObject), uview::Position(*OwnerScene->ScaleFrame->Owner)) > 0.15f)
        Visible = false;
    // This comes after every change to Visible, so planets hidden by the zoom or shrunk to a point
    // give their textures back.
    LoadTextures(Visible && !DrawAsPoint);
}

// Takes the camera and the star into the planet's own space, where the sphere's vertices are, and
// aims the texture along the halfway vector between the two directions, as in Blinn's highlight.
// The spot therefore moves with both the eye and the star.
void APlanet::SpotMatrix(Matrix& out, const Vec3& starPosition)
{
    const Matrix& inv = GetInvWorldMatrix();
    auto local = [&](const Vec3& p) {
        Vec4 h = Vec3Transform(p, inv);
        Vec3 q = h.w != 0.0f ? Vec3{h.x / h.w, h.y / h.w, h.z / h.w} : Vec3{};
        return Vec3Normalize(q);
    };
    Vec3 e = local(OwnerScene->CameraPos);
    Vec3 t = local(starPosition);
    Vec3 h = (e + t) * 0.5f;
    Matrix l;
    MatrixLookDirection(l, h);
    // Adding 1 and halving maps the range -1 to 1 onto 0 to 1: a coordinate of 0 becomes 0.5, the
    // middle of the spot texture.
    l.m[3][0] = l.m[3][1] = l.m[3][2] = 1.0f;
    out = l * MatrixScaling(0.5f, 0.5f, 0.5f);
}

APlanet::Path APlanet::RenderPath() const
{
    if (ModelMesh)
        return Path::Model;
    const uview::BodyLook look = uview::Body(*BodyObject);
    bool specular = !IsNoColour(look.SurfSpecular);
    // With the fill light on, the shader pass binds no night map and sets no specular colour, so a
    // body that needs either takes the fixed passes instead. The answer depends on loaded
    // textures, not just on their names.
    if (BumpTexture && (!DS->FillLight || (!specular && !NightTexture)))
        return Path::Shader;
    return specular ? Path::SpotsAndSurface : Path::Surface;
}

void APlanet::DrawSphere(DMesh* mesh)
{
    if (!mesh || !mesh->Objects.First)
        return;
    mesh->PickLod(mesh->Objects.First, Distance, ApparentSize, false, false, 0, 255);
}

void APlanet::Render()
{
    OwnerScene->UpdateStarLights(WorldPos, 1.5f * Radius);
    const Path path = RenderPath();
    if (path == Path::Model) {
        SMeshObject::Render();
        return;
    }
    const uview::BodyLook look = uview::Body(*BodyObject);
    DS->SetWorld(World);
    DS->SetRenderState(RenderState::CullMode, Cull::CCW);
    DS->SetZBuffer(true, true);
    Material m{};
    m.Diffuse = Value(look.SurfColor);
    if (path == Path::Shader) {
        DayTexture ? DayTexture->Bind(0) : DS->DisableStage(0);
        BumpTexture->Bind(1);
        DS->UploadShaderMatrices();
        // Specular is left out with the fill light, matching the simpler shader pair chosen below.
        if (!DS->FillLight)
            m.Specular = Value(look.SurfSpecular);
        DS->UploadShaderLights(m);
        if (DS->FillLight) {
            DS->UseVertexShader(11);
            DS->UsePixelShader(10);
        } else {
            if (NightTexture)
                NightTexture->Bind(2);
            if (OwnerScene->SpecularTexture)
                OwnerScene->SpecularTexture->Bind(3);
            DS->UseVertexShader(10);
            DS->UsePixelShader(9);
            // The last component tells the shader whether a night map is bound; the 8s equal the
            // night material's diffuse in the fixed path.
            const float c45[4] = {8, 8, 8, NightTexture ? 1.0f : 0.0f};
            DS->SetVertexShaderConstant(45, c45, 1);
            if (OwnerScene->Stars) {
                Matrix spot;
                SpotMatrix(spot, OwnerScene->Stars->WorldPos);
                // The first two columns of the matrix go into two registers, enough to compute u
                // and v. Only the first star in the list gets a spot on this path.
                const float c21[8] = {spot.m[0][0], spot.m[1][0], spot.m[2][0], spot.m[3][0],
                                      spot.m[0][1], spot.m[1][1], spot.m[2][1], spot.m[3][1]};
                DS->SetVertexShaderConstant(21, c21, 2);
            }
        }
        DrawSphere(Mesh);
        // Back to the fixed pipeline for the draws after the planet (there is no slot for "none").
        DS->Device->SetPixelShader(nullptr);
        for (uint32_t stage = 1; stage < 4; ++stage)
            DS->DisableStage(stage);
    } else {
        if (path == Path::SpotsAndSurface && SpotSphere && OwnerScene->SpecularTexture) {
            OwnerScene->SpecularTexture->Bind(0);
            DS->SetTextureStageState(0, StageState::TextureTransformFlags, TexTransform::Count2);
            DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::TFactor);
            DS->SetAlphaOp(0, TexOp::Disable);
            DS->SetFVF(kSpotFvf);
            bool first = true;
            // Each star adds a sphere pass tinted by the surface's specular colour times its own.
            // The first uses the blend mode already set, and the later ones switch to mode 3 so
            // that they combine with it.
            for (AStarNode* star = OwnerScene->Stars; star; star = star->NextStar) {
                Matrix spot;
                SpotMatrix(spot, star->WorldPos);
                DS->Device->SetTransform(TransformState::Texture0, spot.Data());
                const ColorF f = ColorModulate(look.SurfSpecular, star->StarColor);
                DS->SetTextureFactor(ColorToArgb(f));
                DrawSphere(SpotSphere);
                if (first) {
                    DS->SetBlendMode(3);
                    first = false;
                }
            }
            DS->SetTextureStageState(0, StageState::TextureTransformFlags, TexTransform::Disable);
            // The surface is drawn over the spots at the same depth, so from here on depth is
            // tested but no longer written.
            DS->SetZBuffer(true, false);
        }
        DS->SetMaterial(&m);
        DayTexture ? DayTexture->Bind(0) : DS->DisableStage(0);
        DS->SetRenderState(RenderState::Lighting, 1);
        DS->SetRenderState(RenderState::NormalizeNormals, 1);
        DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
        // Alpha comes from the day map alone, so the material's alpha does not affect how the
        // surface blends with the spots.
        DS->SetAlphaOp(0, TexOp::SelectArg1, TexArg::Texture);
        DS->SetFVF(kSphereFvf);
        if (path == Path::SpotsAndSurface) {
            DS->SetBlendMode(14);
            DrawSphere(Mesh);
            DS->SetBlendMode(1);
            DrawSphere(Mesh);
        } else {
            DS->SetBlendMode(0);
            DrawSphere(Mesh);
        }
        if (NightTexture) {
            for (AStarNode* star = OwnerScene->Stars; star; star = star->NextStar)
                if (star->Light) {
                    // White light makes the night mask depend on how strongly the ground is lit
                    // and not on the star's colour.
                    star->Light->Light.Diffuse = ColorValue{1, 1, 1, 1};
                    star->Light->Apply();
                }
            Material night{};
            // The texture operation computes (1 - diffuse) * night + diffuse alpha, so the alpha
            // of 0 adds nothing. The factor 8 makes the city side end quickly: under one full
            // light, a cosine of 0.05 leaves 1 - 0.4 = 0.6 of the night map, and 0.125 or more
            // leaves none.
            night.Diffuse = ColorValue{8, 8, 8, 0};
            DS->SetMaterial(&night);
            NightTexture->Bind(0);
            DS->SetColorOp(0, TexOp::ModulateInvColorAddAlpha, TexArg::Diffuse, TexArg::Texture);
            DS->SetAlphaOp(0, TexOp::Disable);
            DS->SetBlendMode(3);
            DrawSphere(Mesh);
        }
        DS->SetBlendMode(0);
        DS->SetRenderState(RenderState::NormalizeNormals, 0);
        DS->SetRenderState(RenderState::Lighting, 0);
    }
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
}

void APlanet::DrawGlow()
{
    const uview::BodyLook look = uview::Body(*BodyObject);
    if (!Enabled || !Visible || IsNoColour(look.AtmosColor) || !OwnerScene->GlowIndices)
        return;
    // UpdateStarLights reads the ambient colour from the view, so it is lent the atmosphere's
    // colour for this one call and put back to white at once.
    OwnerScene->AmbientColor = look.AtmosColor;
    OwnerScene->UpdateStarLights(WorldPos, 1.5f * Radius);
    OwnerScene->AmbientColor = ColorF{1, 1, 1, 1};
    const float r = OwnerScene->ZoomScale * Radius;
    if (!(r > 0.0f))
        return;
    const float d = Distance / r;
    if (!(d > 1.1f))
        return;  // the eye is inside the glow's plane: nothing to draw around the silhouette
    // The disc stands 1.1 radii from the centre toward the eye and is scaled to the eye's tangent
    // cone there, so its unit ring meets the silhouette. At d = 5 that is 3.9 / sqrt(24), about
    // 0.8 r.
    const float s = r * (d - 1.1f) / std::sqrt(d * d - 1.0f);
    Matrix look_at;
    MatrixLookAt(look_at, WorldPos, OwnerScene->CameraPos, Vec3{0, 1, 0}, 0.0f);
    // The inverse of the view from the planet toward the camera turns the disc to face the eye,
    // and the shift moves its plane 1.1 r forward.
    Matrix world = MatrixScaling(s) * MatrixInverse(look_at * MatrixTranslation(0.0f, 0.0f, -1.1f * r));
    DS->SetWorld(world);
    const int32_t triangles = OwnerScene->Glow.TriangleCount();
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(OwnerScene->Glow.Vertices.size()), 0,
                             uint32_t(triangles));
}

// ---- APlanetRing ---------------------------------------------------------------------------------------

APlanetRing::~APlanetRing()
{
    if (Enabled && RingTexture)
        RingTexture->Release();
    RingTexture = nullptr;
    // Clearing the planet's pointer keeps it from using or deleting a ring that is already gone.
    if (Planet && Planet->Ring == this)
        Planet->Ring = nullptr;
}

bool APlanetRing::Init(APlanet* planet)
{
    const uview::BodyLook look = uview::Body(*planet->BodyObject);
    InnerRadius = look.RingInnerKm * uview::KmToAu;
    OuterRadius = look.RingOuterKm * uview::KmToAu;
    DMesh* mesh = MakeRing(planet->DS, InnerRadius, OuterRadius, Segments);
    // The ring hangs on the body node and not on the planet, whose matrix contains the radius
    // scale; its mesh is already built at full size in AU.
    bool made = mesh && SMeshObject::Init(planet->Scene, mesh, planet->BodyNode, NodeKind::PlanetRing);
    if (mesh)
        mesh->Release();
    if (Parts.First)
        Parts.First->Enabled = false;
    OwnerScene = planet->OwnerScene;
    BodyObject = planet->BodyObject;
    BodyNode = planet->BodyNode;
    Planet = planet;
    planet->Ring = this;
    UpdateColor();
    ZWrite = false;
    // Starting off lets the planet's next SetDetail(true) get past the ring's no-change test and
    // load the texture.
    Enabled = false;
    Alpha = 0.99f;
    Scaled = true;
    return made;
}

void APlanetRing::UpdateColor()
{
    ColorF c = uview::Body(*BodyObject).RingColor;
    // An alpha of 1 becomes 0.99, so the ring's material is never fully opaque.
    c.a = std::min(c.a, 0.99f);
    RingMaterial = Material{};
    RingMaterial.Diffuse = Value(c);
}

void APlanetRing::SetDetail(bool on)
{
    if (on == Enabled)
        return;
    Enabled = on;
    if (on) {
        const std::string name = uview::Body(*BodyObject).RingTexture;
        RingTexture = name.empty() ? nullptr : DS->GetTexture(name.c_str());
    } else if (RingTexture) {
        RingTexture->Release();
        RingTexture = nullptr;
    }
}

void APlanetRing::Update(float dt)
{
    // The quarter turn about X comes first and lays the ring into the equator plane; the body's
    // orientation then tilts it along with the planet.
    Local = MatrixRotationX(-kHalfPi) * uview::Orientation(*BodyObject);
    Dirty = true;
    SMeshObject::Update(dt);
}

void APlanetRing::PreRender()
{
    if (OwnerScene->FogSprite && OwnerScene->FogSprite->Fade.Intensity == 1.0f) {
        Visible = false;
        return;
    }
    UpdateVisibility();
    // Unlike the planet, the ring is never reduced to a point, however small it looks.
    DrawAsPoint = false;
}

void APlanetRing::Render()
{
    if (!Mesh || !Mesh->Objects.First)
        return;
    OwnerScene->UpdateStarLights(WorldPos, 0.0f);
    Mesh->SetMaterial(RingMaterial);
    DTexture* textures[1] = {RingTexture};
    Mesh->SetTextures(textures, nullptr, 0);
    DS->SetWorld(World);
    DS->SetRenderState(RenderState::CullMode, Cull::CCW);
    // Depth is tested but not written, so the planet can cover the ring while the translucent ring
    // does not block what is drawn after it.
    DS->SetZBuffer(true, false);
    DS->SetRenderState(RenderState::Lighting, 1);
    DS->SetRenderState(RenderState::NormalizeNormals, 1);
    Mesh->PickLod(Mesh->Objects.First, Distance, ApparentSize, true, true, 0, 255);
    DS->SetRenderState(RenderState::NormalizeNormals, 0);
    DS->SetRenderState(RenderState::Lighting, 0);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
}
