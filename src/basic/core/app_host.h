#pragma once
// AppHost: what the foundation's loaders and drawers need of the running program, without
// depending on it. The application object is the host; tools and tests run without one (or with a
// small one of their own).
class RenderPassTarget;

class AppHost {
public:
    // Keeps a shown loading animation moving: texture and mesh loaders call it after each item they
    // finish.
    virtual void DrawScreen() = 0;
    // True for the dedicated server, which draws nothing and holds no pixels.
    virtual bool IsDedicated() const = 0;
    // The target that glowing parts of the scene are drawn into, while the frame's glow pass is on
    // (none when there is no glow target or another pass is rendering into a target).
    virtual RenderPassTarget* GlowPass() = 0;
    // Draws the loading screen at once (one frame presented); the scenes call it when they start
    // building. A host without a loading screen does nothing.
    virtual void ShowLoading(bool /*full*/) { }
    // Ends the program at once when the player asked it to end during the start (closed its window)
    // since the last look: long readings call it at each step, such as every folder they list, so a
    // start ends as promptly on a close as on a signal. A host that does not start does nothing.
    virtual void LookForEnd() { }

protected:
    ~AppHost() = default;
};

// The running program's host, or none.
extern AppHost* TheAppHost;

// The host's answers, or what a run without a host gets: no redraw, not dedicated, no glow pass, no
// end.
void HostDrawScreen();
bool HostIsDedicated();
RenderPassTarget* HostGlowPass();
void HostShowLoading(bool full = true);
void HostLookForEnd();
