#pragma once
// The view maker of the running game: the galaxy map, zoom, star-system and travel scenes of the
// astronomy views, the engine intro, the video player, in-engine movies and briefings.
#include <memory>

#include "game/flow/views.h"

class ABriefing;
class BMovie;
class SIntro;

std::unique_ptr<GViewMaker> MakeRealViews();

// What a real view wraps (none for another view or none).
BMovie* MovieOf(GPlayView* view);
ABriefing* BriefingOf(GPlayView* view);
SIntro* IntroOf(GPlayView* view);
ASystemScene* SceneOf(GSystemView* view);
