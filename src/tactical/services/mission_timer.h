#pragma once
// MissionTimer: the mission's count-down. A mission script starts it with a duration in seconds and
// an event name ("startCountdown") and stops it ("stopCountdown"); the box at the right edge of the
// tactical HUD shows the remaining minutes and seconds, slides in when the count-down starts and out
// when it has run out, and the event is raised in the mission script once, when the remaining time
// first reaches 0. In a network game the box shows the game's remaining time instead (network mode).
// There is one count-down for the program (TheMissionTimer); the tactical screen updates and draws
// it, the scene's saved section keeps a running one.
#include <string>

class MissionTimer {
public:
    // Duration and remaining := seconds, start := the running battle's time (0 without one), network
    // mode and fading out cleared, fading in set, the event name kept.
    void Start(double seconds, const char* eventName);
    // Hidden at once: fade 0, remaining 0, fading cleared, event name emptied; network mode set exactly
    // while a network session runs.
    void Clear();
    // True in network mode or while time remains.
    bool IsRunning() const { return NetworkMode || Remaining > 0.0; }

    // One frame: the pulse, the slide, and (while the box shows) the remaining time measured against
    // the scene time; when it runs out the event is raised once and the box slides out. Only while
    // Fade is above 0 or fading in is set does the screen call it.
    void Update(float dt, double sceneTime);
    // Whether the screen has anything to update and draw.
    bool Visible() const { return Fade > 0.0f || FadingIn; }
    // The text's alpha: the box's alpha, pulsing during the last minute.
    float TextAlpha() const;

    bool NetworkMode = false;
    bool FadingIn = false, FadingOut = false;
    double Remaining = 0.0, StartTime = 0.0, Duration = 0.0;
    float Fade = 0.0f;
    float Pulse = 0.0f;
    std::string TimeText;  // "mm:ss"
    std::string EventName;
    // In network mode the time that decides the blinking: the game's remaining seconds, or -1 while
    // none is counted (the screen that shows the game's time sets it with the text).
    double NetworkBlinkTime = -1.0;
};

extern MissionTimer TheMissionTimer;
