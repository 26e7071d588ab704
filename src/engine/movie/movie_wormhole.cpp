/*
 * Adapts the engine's wormhole to a movie layer, with its own colours and a size that changes at a
 * set rate.
 */
#include "engine/movie/movie_wormhole.h"

#include <algorithm>

#include "basic/math/matrix.h"
#include "engine/movie/movie_scene.h"

namespace {

constexpr ColorF MovieStreakColor{0.7f, 0.4f, 0.0f, 1.0f};

}  // namespace

bool MovieWormhole::Init(MovieScene* layer)
{
    Attach(layer);
    if (!SWormhole::Init(layer, 100.0f, WormholeFlag::MouthFlare | WormholeFlag::HaloFlare, {1.0f, 0.5f, 0.0f, 1.0f},
                         NodeKind::Wormhole) ||
        !AllReady())
        return false;
    StreakColorNear = StreakColorFar = MovieStreakColor;
    StreakRate = 0.1f;
    WormSize = 100.0f;
    return true;
}

void MovieWormhole::SetPosition(const Vec3& position)
{
    Local = MatrixTranslation(position.x, position.y, position.z);
    Dirty = true;
    WorldPos = position;
}

void MovieWormhole::Update(float dt)
{
    // A rate of -50 takes a size of 100 to 75 in half a second. Size is overwritten at each
    // update, so a lasting change has to go through WormSize.
    WormSize = std::max(WormSize + dt * WormSizeVel, MinSize);
    Size = WormSize;
    SWormhole::Update(dt);
}
