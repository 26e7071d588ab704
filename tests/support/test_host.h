#pragma once
// The running program as the foundation's loaders and drawers see it (AppHost), for suites that run
// without an application object: dedicated or not, a glow target or none, and a count of the loading
// redraws asked for. It is the host while it lives.
#include "basic/core/app_host.h"

namespace ulvax::test {

class TestHost : public AppHost {
public:
    bool Dedicated = false;
    RenderPassTarget* Glow = nullptr;
    int Redraws = 0;

    TestHost() { TheAppHost = this; }
    ~TestHost()
    {
        if (TheAppHost == this)
            TheAppHost = nullptr;
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    void DrawScreen() override { ++Redraws; }
    bool IsDedicated() const override { return Dedicated; }
    RenderPassTarget* GlowPass() override { return Glow; }
};

}  // namespace ulvax::test
