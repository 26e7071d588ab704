#pragma once
// The frame the kinds' readers and code constructors share: a reader makes the component, reads its
// header (unless the kind has none), then the words of its block until "END" (see NextWord),
// each offered to the kind's own keywords first and otherwise to the common ones (a word that is
// neither is skipped), and ends with the kind's set-up. A kind names this a friend so that it can
// call its private set-up. Copies (Clone) are made through it too, and the kinds that draw nothing but
// their own batches share one drawing step.
#include <memory>

#include "basic/files/in_file.h"
#include "gui/core/gc_component.h"
#include "gui/gc_desktop.h"

struct GcBlockReader {
    // ownKeyword(component, settings, word) reads the values of one of the kind's own keywords and
    // answers true; false for a word that is not one of them.
    template <class T, class Settings, class OwnKeyword>
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file, bool header, OwnKeyword ownKeyword)
    {
        auto component = std::make_unique<T>(desktop);
        if (header)
            component->ReadHeader(file);
        Settings settings;
        char word[TokenBufferSize];
        while (GcComponent::NextWord(file, word, sizeof word))
            if (!ownKeyword(*component, settings, word))
                component->ReadKeyword(file, word);
        component->Setup(name, settings);
        return component.release();
    }

    // A component made by code with its header and settings.
    template <class T, class Settings>
    static T* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                     const Settings& settings)
    {
        auto* component = new T(desktop);
        component->SetHeader(x, y, width, height);
        component->Setup(name, settings);
        return component;
    }

    // A copy of a component: its base (header, name, animations, key frames) and its kind's settings.
    template <class T> static T* Clone(const T& from)
    {
        auto* component = new T(from.Desktop);
        component->CopyBaseFrom(from);
        component->Setup(from.Name, from.Settings);
        return component;
    }
};

// The whole Draw of a kind that draws only its batches: the base's checks, the batches, and (when
// `restoreDesktop`) the desktop's drawing state set again for the next component.
inline bool DrawOwnBatches(GcComponent& component, const GcViewport* viewport, bool restoreDesktop)
{
    if (!component.GcComponent::Draw(viewport))
        return false;
    component.RenderBatches(viewport);
    if (restoreDesktop && component.Desktop)
        component.Desktop->PrepareDraw();
    return true;
}
