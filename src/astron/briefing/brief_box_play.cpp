// The boxes while the briefing plays: speech when a box appears, its texts printed once, the
// pointer and frame colours with pulse and fade, and the drawing with the blink-in.
#include <algorithm>
#include <cmath>

#include "astron/briefing/brief_box.h"
#include "astron/briefing/briefing.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/math/color.h"
#include "basic/texture/texture.h"
#include "engine/movie/mesh_view.h"
#include "engine/scene/mesh_object.h"
#include "engine/sound/sound_table.h"
#include "gui/text_printer.h"

namespace {

// How long a typed character blinks, and the wait between characters, while a box types in.
constexpr float kTypingBlink = 0.2f;
constexpr float kTypingDelay = 0.01f;

}  // namespace

// Falls from 1 to 0 in the second after End: with End at 10, clock 10.25 gives 0.75. With the
// clock stopped or without the effect it stays 1.
float ABoxItem::FadeFactor() const
{
    const float clock = Clock();
    if (ClockRunning() && (Effects & EfxFadeOut) && clock > End)
        return std::clamp(1.0f - (clock - End), 0.0f, 1.0f);
    return 1.0f;
}

void ABoxItem::Update(float dt)
{
    // The state of the last call is kept to tell the moment of appearing or leaving from the time
    // in between.
    const bool was = Active;
    const float clock = Clock();
    const bool running = ClockRunning();
    Active = Start <= clock && clock <= End;
    const bool appeared = Active && !was;
    // Speech starts only on appearing and only with a running clock; a box shown with the clock
    // stopped stays silent.
    if (appeared && running && !SpeechFile.empty()) {
        if (SoundTable* sounds = BriefingHost::Current ? BriefingHost::Current->Sounds() : nullptr)
            sounds->PlayVoice(0, SpeechFile.c_str(), 1.0f, 2);
    }
    if (!Active && was && Briefing->Printer)
        Briefing->Printer->ClearText(Index, 0, 0x7FFFFFFF, false);
    // A fading box stays active one second longer. This comes after appeared is worked out, so the
    // extra second neither speaks nor prints again.
    if (running && (Effects & EfxFadeOut) && clock > End && clock <= End + 1.0f)
        Active = true;
    if (!Active)
        return;

    const float fade = FadeFactor();
    ColorF pointer = FillColor;
    pointer.a = FillColor.a / 2;
    ColorF pointerRef = pointer;
    // The pulse takes the second colour from full to nothing twice a second: 0.1 s into a cycle
    // the factor is 0.8. With blink-in it waits until the pointer has stopped blinking.
    if (running && (Effects & EfxPulse) && (!(Effects & EfxBlinkIn) || clock >= Start + 0.3f))
        pointerRef.a *= 1.0f - 2.0f * std::fmod(clock, 0.5f);
    pointer.a *= fade;
    pointerRef.a *= fade;
    ColorF frame = Color;
    frame.a *= fade;
    if (Outline)
        Outline->Draw(0, 0, 1, pointer.r, pointer.g, pointer.b, pointer.a, pointerRef.r, pointerRef.g, pointerRef.b,
                      pointerRef.a);
    if (Frame)
        Frame->Draw(0, 0, 1, frame.r, frame.g, frame.b, frame.a, 1, 1, 1, fade);
    if (Background)
        Background->Draw(0, 0, 1, 0, 0, 0, 0, FillColor.r, FillColor.g, FillColor.b, FillColor.a * fade);
    LineNow = frame;
    FillNow = FillColor;
    FillNow.a *= fade;
    if (Model) {
        // The model fills the box; its viewport is in screen pixels.
        const float sx = Space ? Space->ScaleX : 1.0f, sy = Space ? Space->ScaleY : 1.0f;
        // Clamped because the viewport fields are unsigned. The right edge stays in place: from x
        // = -20 to 200 at scale 1, the viewport starts at 0 and is 200 wide.
        const float x0 = std::max(Pos[0] * sx, 0.0f), y0 = std::max(Pos[1] * sy, 0.0f);
        Model->Viewport.X = uint32_t(x0);
        Model->Viewport.Y = uint32_t(y0);
        Model->Viewport.Width = uint32_t(std::max(BoxRight * sx - x0, 0.0f));
        Model->Viewport.Height = uint32_t(std::max(BoxBottom * sy - y0, 0.0f));
        Model->CameraDistance = MeshCamDist;
        Model->Render(dt);
        if (!MeshAnim.empty() && Model->Object)
            Model->Object->SetPartState(MeshAnim.c_str(), false, true, 0.0f);
    }
    if (appeared)
        PrintTexts();
}

// Hands the title and the text to the printer once per appearance. It relies on Prepare having set
// TextTop, LineWords and LineSpacing for the current text.
void ABoxItem::PrintTexts()
{
    TextPrinter* p = Briefing->Printer;
    if (!p)
        return;
    const bool running = ClockRunning();
    const bool blinkIn = running && (Effects & EfxBlinkIn);
    const float x0 = Pos[0];
    p->ResetStyle();
    // The ID by which Prepare, Update and the destructor clear these texts again.
    p->Id = Index;
    p->Size = LineHeight;
    if (running && (Effects & EfxFadeOut))
        p->FadeOutTime = 1.0f;
    if (blinkIn) {
        // The blank holds the text back for 0.6 s, the time Render needs until the frame has
        // stopped blinking.
        p->Delay = 0.6f;
        p->Print(" ");
        p->Delay = 0;
    }
    if (!TitleText.empty()) {
        p->Align = AlignCentre | AlignMiddle;
        p->WidthFactor = 1.3f;
        p->Color[0] = Color.r;
        p->Color[1] = Color.g;
        p->Color[2] = Color.b;
        p->Color[3] = Color.a;
        p->PenX = (x0 + BoxRight) / 2;
        // The middle of the title bar, half of TitleHeight.
        p->PenY = Pos[1] + 14;
        p->Print(TitleText.c_str());
    }
    ColorF text{};
    ScaleColor(text, 0.9f, Color);
    p->Color[0] = text.r;
    p->Color[1] = text.g;
    p->Color[2] = text.b;
    p->Color[3] = text.a;
    p->Align = 0;
    p->Size = TextSize;
    p->WidthFactor = 1.0f;
    p->PenX = x0 + 5;
    p->PenY = TextTop;
    if (blinkIn) {
        p->FlickerTime = kTypingBlink;
        p->Delay = kTypingDelay;
    }
    // The words go out line by line as the layout split them; the last line is not justified.
    size_t at = 0;
    const std::string& s = DisplayText;
    // Skips spaces as SplitWords does, so the counts in LineWords match. At the end of the text,
    // min turns "not found" into the text's length.
    auto nextWord = [&]() {
        while (at < s.size() && s[at] == ' ')
            ++at;
        const size_t end = std::min(s.find(' ', at), s.size());
        std::string word = s.substr(at, end - at);
        at = end;
        return word;
    };
    for (int32_t line = 0; line < LineCount; ++line) {
        if (line > 0) {
            p->PenX = x0 + 5;
            p->PenY += LineHeight;
        }
        for (int32_t w = 0; w < LineWords[line]; ++w) {
            const std::string word = nextWord();
            p->Print(word.c_str());
            // The last line gets real spaces; the others move the pen by the gap that brings their
            // last word to the right edge.
            if (line == LineCount - 1)
                p->Print(" ");
            else
                p->PenX += LineSpacing[line];
        }
    }
}

void ABoxItem::Render()
{
    if (!Active)
        return;
    const float clock = Clock();
    bool showPointer = true, showRest = true;
    if (ClockRunning()) {
        // On and off for 0.05 s each, ten times a second.
        const bool blinkOn = std::fmod(clock, 0.1f) < 0.05f;
        // With blink-in and Start at 5, the pointer blinks until 5.3, then the rest blinks until
        // 5.6, and after that all is steady. Without blink-in the pointer shows at once, but the
        // rest still waits until 5.3. A stopped clock shows everything.
        showPointer = !(Effects & EfxBlinkIn) || clock >= Start + 0.3f || blinkOn;
        showRest = clock >= Start + 0.3f && (!(Effects & EfxBlinkIn) || clock >= Start + 0.6f || blinkOn);
    }
    if (showPointer && Outline)
        Outline->SetViewport(nullptr);
    if (!showRest || !Space)
        return;
    const float sx = Space->ScaleX, sy = Space->ScaleY;
    const float fade = FadeFactor();
    if (!Frameless && Background)
        Background->SetViewport(nullptr);
    // The model takes no part in the fade and vanishes at End.
    if (Model && clock <= End)
        Model->Draw();
    if (Pic) {
        // Blending is switched on so the fade in the colour's alpha takes effect, then set back to
        // 0 for what is drawn next.
        Space->SetBlendMode(1);
        Pic->Draw(PicRect[0] * sx, PicRect[1] * sy, PicRect[2] * sx, PicRect[3] * sy, ColorToArgb({1, 1, 1, fade}));
        Space->SetBlendMode(0);
    }
    if (!Frameless && Frame)
        Frame->SetViewport(nullptr);
}
