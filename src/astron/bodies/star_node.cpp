// Stars of the star-system view: flares, lights and eclipses.
#include "astron/bodies/star_node.h"

#include <algorithm>
#include <cmath>

#include "astron/bodies/body_node.h"
#include "astron/bodies/planet.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/math/unit_sphere_test.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"

// Works out how bright a star looks from a given point and turns that into a lens flare, a
// directional light and an eclipse state. Brightness and temperature go through StarColors, which
// both the flare in Render and the light in PlaceLight read, so the two agree in colour. Init or
// InitHub must run first, as they link the star into the scene's list and make the light. A star
// without a body takes the short way through the methods: fixed brightness, its given colour, no
// flare and no eclipse test. PlaceLight stores direction and colours in the node, and ApplyLight
// copies them, scaled, to the device light.
StarColors StarColors::For(float brightness, float temperature)
{
    StarColors c;
    c.FlareSize = 6.0f * brightness;
    c.FlashStrength = 0.5f * brightness;
    c.ColorA = PlanckColor(0.75f);
    c.ColorB = PlanckColor(temperature);
    ColorF mix = ColorLerp(c.ColorB, c.ColorA, 0.4f);
    // The fourth root keeps dim stars visible: brightness 0.0625 still gives half the light (0.5).
    // Above 1 the light stops growing, while flare size and flash strength go on rising.
    float k = std::pow(std::clamp(brightness, 0.0f, 1.0f), 0.25f);
    c.Light = ColorF{mix.r * k, mix.g * k, mix.b * k, mix.a};
    return c;
}

AStarNode::~AStarNode()
{
    if (Scene && Scene->FlareSet) {
        if (StarFlare)
            Scene->FlareSet->FreeItem(StarFlare);
        if (SpareFlare)
            Scene->FlareSet->FreeItem(SpareFlare);
    }
    StarFlare = SpareFlare = nullptr;
    delete Light;  // gives up the device's light slot
    Light = nullptr;
    // Walking the links rather than the nodes lets the first star and a later one be taken out in
    // the same way.
    if (StarScene)
        for (AStarNode** link = &StarScene->Stars; *link; link = &(*link)->NextStar)
            if (*link == this) {
                *link = NextStar;
                break;
            }
    if (OwnerNode && OwnerNode->StarNode == this)
        OwnerNode->StarNode = nullptr;
}

bool AStarNode::Init(ABody* body)
{
    ASystemScene* scene = body->OwnerScene;
    if (!SObject::Init(scene, body, NodeKind::StarNode))
        return false;
    StarScene = scene;
    // Added at the tail, so the list keeps the order of creation. The star is linked before its
    // light is made; when Init then returns false, the destructor still takes it out of the list.
    AStarNode** tail = &scene->Stars;
    while (*tail)
        tail = &(*tail)->NextStar;
    *tail = this;
    StarBody = body->Owner;
    OwnerNode = body;
    StarFlare = scene->FlareSet ? scene->FlareSet->AddItem() : nullptr;
    Light = DLight::Create(DS);
    UseParentWorld = true;
    LightOn = true;
    Intensity = 1.0f;
    if (Light)
        Light->Light.Type = gfx::LightType::Directional;
    // Only a missing light counts as failure; without a flare item the star still lights the
    // scene.
    return Light != nullptr;
}

bool AStarNode::InitHub(ASystemScene* scene, const ColorF& colour)
{
    // OwnerNode and StarBody stay null here, and the other methods test these to recognise a star
    // without a body.
    if (!SObject::Init(scene, nullptr, NodeKind::StarNode))
        return false;
    StarScene = scene;
    AStarNode** tail = &scene->Stars;
    while (*tail)
        tail = &(*tail)->NextStar;
    *tail = this;
    StarColor = colour;
    Light = DLight::Create(DS);
    LightOn = true;
    Intensity = 1.0f;
    if (!Light)
        return false;
    Light->Light.Type = gfx::LightType::Directional;
    return true;
}

float AStarNode::BrightnessAt(const Vec3& point) const
{
    if (!OwnerNode || !StarBody)
        return 1.0f;
    const float zoom = StarScene->ZoomScale > 0.0f ? StarScene->ZoomScale : 1.0f;
    // Brightness falls with the square root of the distance. With star brightness 1 and Intensity
    // 1, a point 4 AU away has r = 2 and gets 1 / 2 x 1.2 = 0.6; closer than 1 AU it no longer
    // rises.
    float r = std::sqrt(Vec3Distance(point, WorldPos) / zoom);
    float b = Intensity * (uview::StarBrightness(*StarBody) / std::max(r, 1.0f)) * 1.2f;
    return std::isfinite(b) ? b : 0.0f;
}

void AStarNode::PlaceLight(const Vec3& p, float minEclipseRadius)
{
    Eclipsed = false;
    float b = BrightnessAt(p);
    // Too dim to matter: the device light goes off, and direction and colours keep the values of
    // the last placement.
    if (b < 0.0001f) {
        if (Light)
            Light->Enable(false);
        Brightness = 0.0f;
        return;
    }
    Vec3 toward = p - WorldPos;
    // A point exactly at the star has no direction to normalise, so a fixed one stands in.
    LightDir = Vec3LengthSq(toward) > 0.0f ? Vec3Normalize(toward) : Vec3{0, 0, 1};
    ColorF c;
    if (OwnerNode && StarBody) {
        c = ColorModulate(StarColors::For(b, uview::StarTemperature(*StarBody)).Light, StarScene->AmbientColor);
        float f = StarScene->LocalFogDensity;
        if (f > 0.0f) {
            // Fog dims by a cube: density 0.5 gives k = 0.8 and a factor of 0.512.
            float k = 1.0f - 0.4f * f;
            ScaleColor(c, k * k * k, c);
        }
        StarColor = c;
        const float zoom = StarScene->ZoomScale;
        for (ABody* body = StarScene->Bodies; body; body = body->NextBody) {
            // The star's own body must be left out, since the ray ends at its centre and would
            // always meet it.
            if (body == OwnerNode || !body->Enabled || !body->Surface || body->Surface->Radius < minEclipseRadius)
                continue;
            // Only bodies within 1 AU of the point, in zoomed units, can eclipse it.
            if (Vec3Distance(body->WorldPos, p) > zoom)
                continue;
            // The ray from p toward the star against the body's sphere.
            float radius = body->Surface->Radius * zoom;
            // The inverse of this matrix takes the ray into a space where the body is the unit
            // sphere.
            Matrix sphere = MatrixScaling(radius) * MatrixTranslation(body->WorldPos);
            float t1 = 0.0f, t2 = 0.0f;
            if (UnitSphereTest(MatrixInverse(sphere), p, WorldPos - p, t1, t2, false) && t2 > 0.0f) {
                Eclipsed = true;
                break;
            }
        }
    } else {
        c = StarColor;
    }
    const float ambient = Eclipsed ? 0.0f : 0.2f, diffuse = Eclipsed ? 0.0f : 0.8f;
    AmbientCol = ColorF{c.r * ambient, c.g * ambient, c.b * ambient, c.a};
    DiffuseCol = ColorF{c.r * diffuse, c.g * diffuse, c.b * diffuse, c.a};
    SpecularCol = Eclipsed ? ColorF{0, 0, 0, 0} : c;
    ApplyLight(0.0f, 1.0f, 1.0f);
    if (Light)
        Light->Enable(true);
    // A luminance whose weights add up to 1. It is taken from c, so an eclipse does not lower it.
    Brightness = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
}

// The factors scale only what goes to the device; the stored colours stay as they are, so repeated
// calls do not add up.
void AStarNode::ApplyLight(float a, float d, float s)
{
    if (!Light)
        return;
    gfx::Light& l = Light->Light;
    l.Type = gfx::LightType::Directional;
    l.Direction = gfx::Vector3f{LightDir.x, LightDir.y, LightDir.z};
    l.Ambient = gfx::ColorValue{AmbientCol.r * a, AmbientCol.g * a, AmbientCol.b * a, AmbientCol.a};
    l.Diffuse = gfx::ColorValue{DiffuseCol.r * d, DiffuseCol.g * d, DiffuseCol.b * d, DiffuseCol.a};
    l.Specular = gfx::ColorValue{SpecularCol.r * s, SpecularCol.g * s, SpecularCol.b * s, SpecularCol.a};
    Light->Apply();
}

void AStarNode::PreRender()
{
    if (!OwnerNode) {
        Visible = false;
        return;
    }
    Visible = true;
    // Without a flare the rectangle shrinks to the star's screen point.
    float size = StarFlare ? StarFlare->ScreenSize * 20.0f : 0.0f;
    float* r = OwnerNode->ScreenRect;
    const Vec3& p = OwnerNode->ScreenPos;
    r[0] = p.x - size;
    r[1] = p.y - size;
    r[3] = p.x + size;
    r[4] = p.y + size;
}

void AStarNode::Render()
{
    if (SpareFlare && Scene->FlareSet) {
        Scene->FlareSet->FreeItem(SpareFlare);
        SpareFlare = nullptr;
    }
    if (!StarFlare || !StarBody)
        return;
    float b = BrightnessAt(Scene->CameraPos);
    if (!LightOn || b < 0.0001f) {
        // The item is kept and only switched off, so the flare can return in a later frame.
        StarFlare->Active = false;
        return;
    }
    StarColors c = StarColors::For(b, uview::StarTemperature(*StarBody));
    if (Scene->EnvMapPass) {
        DFlares::SetBlendType(StarFlare, 11, false);
    } else {
        DFlares::SetBlendType(StarFlare, 6, false);
        // A plain assignment, which drops the optional flags of the previous frame before this
        // frame's are added.
        StarFlare->Flags = FlareScreenSize;
        if (!StarScene->SkipEffects)
            StarFlare->Flags |= FlareMeasure;
        if (StarScene->CloseUpFocus)
            StarFlare->Flags |= FlareFarPlane;
        else
            StarFlare->VisibleSelect &= ~0x2000u;
    }
    StarFlare->FlashStrength = c.FlashStrength;
    StarFlare->Size = c.FlareSize;
    StarFlare->ColourA = c.ColorA;
    StarFlare->ColourB = c.ColorB;
    StarFlare->Position = WorldPos;
    StarFlare->Active = true;
}
