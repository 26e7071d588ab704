/*
 * Measures the mission countdown against scene time, while its fade and pulse advance by frame
 * time. Start arms it, Update moves the fade, works out the remaining seconds and raises the event
 * at zero, and Clear drops it without raising anything.
 */
#include "tactical/services/mission_timer.h"

#include <cmath>
#include <cstdio>

#include "script/core/script.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

MissionTimer TheMissionTimer;

void MissionTimer::Start(double seconds, const char* eventName)
{
    Duration = Remaining = seconds;
    const TScene* scene = ScriptScene();
    StartTime = scene ? scene->Time : 0.0;
    NetworkMode = false;
    FadingOut = false;
    FadingIn = true;
    EventName = eventName ? eventName : "";
}

void MissionTimer::Clear()
{
    Fade = 0.0f;
    Remaining = 0.0;
    NetworkMode = TacticalNet != nullptr;
    FadingIn = FadingOut = false;
    EventName.clear();
}

void MissionTimer::Update(float dt, double sceneTime)
{
    constexpr float TwoPi = 6.2831853f;
    Pulse += 2.0f * dt;
    if (Pulse > TwoPi)
        Pulse -= TwoPi;
    if (FadingIn) {
        Fade += dt;
        if (Fade >= 1.0f) {
            Fade = 1.0f;
            FadingIn = false;
        }
    } else if (FadingOut) {
        Fade -= dt;
        if (Fade <= 0.0f) {
            Fade = 0.0f;
            FadingOut = false;
        }
    }
    if (Fade <= 0.0f || NetworkMode)
        return;
    // Started with 90 seconds at scene time 100, the countdown has 90 - (130 - 100) = 60 left at
    // scene time 130.
    Remaining = Duration - (sceneTime - StartTime);
    if (Remaining <= 0.0) {
        Remaining = 0.0;
        FadingOut = true;
        FadingIn = false;
        // The name is taken out before the event is raised, so later fade-out frames raise
        // nothing, and a Start made during the raise keeps its new name.
        const std::string event = EventName;
        EventName.clear();
        UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
        if (!event.empty() && mission && mission->Rules)
            mission->Rules->RaiseEvent(nullptr, event.c_str(), false);
        return;
    }
    // Fractions are cut off: 75.9 seconds shows as 01:15.
    const int whole = int(Remaining);
    char text[32];
    std::snprintf(text, sizeof text, "%02i:%02i", whole / 60, whole % 60);
    TimeText = text;
}

float MissionTimer::TextAlpha() const
{
    const float alpha = 0.3f + 0.7f * Fade;
    const double time = NetworkMode ? NetworkBlinkTime : Remaining;
    // At full fade alpha is 0.3 + 0.7 = 1; in the last 60 seconds it swings between 0 and that.
    return time >= 0.0 && time <= 60.0 ? alpha * std::fabs(std::sin(Pulse)) : alpha;
}
