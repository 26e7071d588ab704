/*
 * Forwards free-function calls to the current host, testing the pointer on each call, so a host
 * may come or go between calls.
 */
#include "basic/core/app_host.h"

// Never delete through this pointer: AppHost's destructor is protected and non-virtual.
AppHost* TheAppHost = nullptr;

void HostDrawScreen()
{
    if (TheAppHost)
        TheAppHost->DrawScreen();
}

bool HostIsDedicated() { return TheAppHost && TheAppHost->IsDedicated(); }

RenderPassTarget* HostGlowPass() { return TheAppHost ? TheAppHost->GlowPass() : nullptr; }

void HostShowLoading(bool full)
{
    if (TheAppHost)
        TheAppHost->ShowLoading(full);
}

void HostLookForEnd()
{
    if (TheAppHost)
        TheAppHost->LookForEnd();
}
