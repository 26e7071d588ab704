/*
 * Builds a framed window from a page file, fits a client container inside it and turns its look
 * into per-frame geometry. Read gathers keywords into a WindowSettings, Setup creates the client,
 * title, outline and effect tracks from it, and LayoutClient then places the client and decides
 * whether scroll room is needed. After that, Update emits the frame, background and scroll bar and
 * passes the frame on to client and title, and Draw renders the result. Children added to the
 * window live in the client, so most state changes are forwarded there. Setup has to succeed
 * before the other methods are used, since many of them use Client without a test.
 */
#include "gui/components/gc_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/core/ptr_list.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_keyword.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_read_budget.h"
#include "gui/gc_desktop.h"
#include "script/text/text_table.h"

namespace {

// The index is not range-checked; the callers here pass the constants 2 and 5.
ColorF Default(int index)
{
    const float* c = DefaultColors[index];
    return ColorF{c[0], c[1], c[2], c[3]};
}

}  // namespace

GcWindow::GcWindow(GcDesktop* desktop) : GcComponent(desktop) { }

// The mouse capture is given back first, so the desktop does not keep a pointer to a destroyed
// window. Title and client are owned and are deleted here.
GcWindow::~GcWindow()
{
    if (Desktop && Desktop->GetCapture() == this)
        Desktop->SetCapture(nullptr);
    if (Title) {
        // With the parent link cut, the title cannot call back into this window while both are
        // being destroyed. The client gets the same treatment below.
        Title->Parent = nullptr;
        delete Title;
    }
    if (Client) {
        Client->Parent = nullptr;
        delete Client;
    }
    if (BackgroundTexture)
        BackgroundTexture->Release();
}

GcComponent* GcWindow::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // Held by a unique_ptr until the end, so the early return after a failed Setup frees the
    // half-built window.
    auto w = std::make_unique<GcWindow>(desktop);
    w->ReadHeader(file);
    // Indices 0 and 1 are left as they are; OnInput answers mouse moves with StopFlags[1].
    for (int i = 2; i <= 7; ++i)
        w->StopFlags[i] = true;
    WindowSettings s;
    // Both colours need a start value because their keywords are optional. Style 2 creates a title
    // even when the page has no Title keyword, and it then uses this colour.
    s.BorderColor = s.TitleColor = Default(5);
    // Children are parsed before the client exists, as Setup runs only after the whole block is
    // read. They wait here in page order and are freed automatically if Setup fails.
    std::vector<std::unique_ptr<GcComponent>> contents;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        if (IsGcKeyword(word, "Border")) {
            file->ReadColor(&s.BorderColor.r);
        } else if (IsGcKeyword(word, "NoBorderGlow")) {
            s.BorderGlow = false;
        } else if (IsGcKeyword(word, "BgrStyle")) {
            s.BgrStyle = file->ReadInt();
        } else if (IsGcKeyword(word, "BgrCol1")) {
            file->ReadColor(&s.BgrCol1.r);
        } else if (IsGcKeyword(word, "BgrCol2")) {
            file->ReadColor(&s.BgrCol2.r);
        } else if (IsGcKeyword(word, "ScrollStyle")) {
            s.ScrollStyle = file->ReadInt();
            // The colour is read after every ScrollStyle number, 0 included, so the page has to
            // supply both.
            file->ReadColor(&s.ScrollColor.r);
        } else if (IsGcKeyword(word, "Style")) {
            s.Style = file->ReadInt();
        } else if (IsGcKeyword(word, "HeadHeight")) {
            s.HeadHeight = ReadLength(file);
        } else if (IsGcKeyword(word, "CutPos")) {
            s.CutPos = file->ReadInt();
        } else if (IsGcKeyword(word, "CutSize")) {
            s.CutSize = file->ReadFloat();
        } else if (IsGcKeyword(word, "Efx")) {
            s.Efx = file->ReadInt();
        } else if (IsGcKeyword(word, "SizeFit")) {
            s.SizeFit = true;
        } else if (IsGcKeyword(word, "Title")) {
            s.HasTitle = true;
            file->ReadColor(&s.TitleColor.r);
            file->ReadString(s.TitleText, sizeof s.TitleText);
        } else if (IsGcKeyword(word, "Contains")) {
            const InBlock block(*file);
            char keyword[TokenBufferSize];
            while (GcComponent::NextWord(file, keyword, sizeof keyword)) {
                char childName[TokenBufferSize];
                file->ReadString(childName, sizeof childName);
                // A child that cannot be created is skipped, and reading goes on with the next
                // keyword.
                if (GcComponent* child = GcComponent::Create(file, keyword, childName, desktop))
                    contents.emplace_back(child);
            }
        } else {
            w->ReadKeyword(file, word);
        }
    }
    if (!w->Setup(name, s))
        return nullptr;
    // The client container and the title are components of their own.
    GcReadBudget::Charge(file, (w->Title ? 1 : 0) + (w->Client ? 1 : 0));
    w->TypeCode = GcTypeWindow;
    // Ownership passes from the list to the client. Adding to the client directly, not through
    // GcWindow::AddChild, avoids a new layout per child; the single LayoutClient below covers them
    // all.
    for (auto& child : contents)
        w->Client->AddChild(child.release());
    w->LayoutClient();
    if (s.Efx == 2 || s.Efx == 3) {
        w->Client->RollColor = Default(2);
        w->Client->SetRollOut(s.Efx == 2 ? 1 : 2);
    }
    return w.release();
}

// Shared by Read and Clone. Width and Height must already be set, because the client, the title
// and the effect keys take their sizes from them. When Prepare fails, neither client nor title has
// been created.
bool GcWindow::Setup(const char* name, const WindowSettings& settings)
{
    BatchCapacity = 16;
    if (!Prepare(name))
        return false;
    Client = GcContainer::Create(Desktop, "client", 0, 0, Width, Height);
    Client->Settings.Clipper = true;
    for (bool& flag : Client->StopFlags)
        flag = true;
    Client->SetParent(this);
    Client->Show();
    Settings = settings;
    EditBoxSettings title;
    title.ReadOnly = true;
    title.TextColor = Settings.TitleColor;
    title.Spacing = 0.0f;
    // An outline is needed by the growing effect of style 0 and by the cut-corner panel of style
    // 1. Without a device none is made, so its users test the pointer.
    const bool withOutline = (Settings.Style == 0 && Settings.Efx == 1) || Settings.Style == 1;
    if (withOutline && Desktop && Desktop->Device) {
        Outline = std::make_unique<DShape>();
        Outline->Init(Desktop->Device);
    }
    if (Settings.Style == 0) {
        if (Settings.HasTitle) {
            title.Align = 1;
            title.FontSize = Settings.TitleFont;
            Title = GcEditBox::Create(Desktop, "title", 5, 6, Width, Settings.HeadHeight, title);
        }
        if (Settings.Efx == 1) {
            // The tracks are bound to this object's own fields, and each Update of a track changes
            // the bound field. For a 200 by 100 window the width has keys 0 and 200 at 0 and 0.2
            // s, while the height goes from 1 over 8 at 0.2 s to 100 at 0.3 s. The blink value
            // starts to rise only then, reaching 12 at 0.5 s.
            EfxTracks[0].Init(&EfxWidth);
            EfxTracks[0].AddKey(0.0f, 0.0f);
            EfxTracks[0].AddKey(0.2f, float(Width));
            EfxTracks[1].Init(&EfxHeight);
            EfxTracks[1].AddKey(0.0f, 1.0f);
            EfxTracks[1].AddKey(0.2f, 8.0f);
            EfxTracks[1].AddKey(0.3f, float(Height));
            EfxTracks[2].Init(&EfxBlink);
            EfxTracks[2].AddKey(0.0f, 0.0f);
            EfxTracks[2].AddKey(0.3f, 0.0f);
            EfxTracks[2].AddKey(0.5f, 12.0f);
        }
    } else if (Settings.Style == 2) {
        // Style 2 gets a title tab whether or not HasTitle is set, and its font is fixed at 3
        // whatever the settings said.
        Settings.TitleFont = 3;
        title.Align = 2;
        title.FontSize = 3;
        const float glyph = GuiFontSizes[3].Height;
        // Half a glyph above the window's top puts the text astride the border line: a glyph
        // height of 16 gives y = -8.
        Title = GcEditBox::Create(Desktop, "title", 20, -glyph / 2.0f, 150, 24, title);
    }
    if (Title) {
        // The text from the page is a key looked up in TextTable, whereas SetTitle shows its
        // argument as given.
        Title->SetText(TextTable.Find(Settings.TitleText));
        Title->SetParent(this);
        Title->Show();
    }
    if (Settings.BgrStyle == 1 && Desktop && Desktop->Device)
        BackgroundTexture = Desktop->Device->GetTexture("icons\\guibackground");
    return true;
}

GcComponent* GcWindow::Clone() const
{
    // The base fields are copied before Setup, which sizes its parts from them. Setup then gives
    // the copy its own title, outline, texture and tracks bound to its own fields; copying those
    // pointers would leave two windows owning the same objects.
    auto* w = new GcWindow(Desktop);
    w->CopyBaseFrom(*this);
    w->Setup(Name, Settings);
    // The copy's client is a copy of this one's client (the empty one made by Setup goes).
    delete w->Client;
    w->Client = static_cast<GcContainer*>(Client->Clone());
    w->Client->Settings.Clipper = true;
    w->Client->SetParent(w);
    w->Client->Show();
    // The cloned contents differ from the empty client that Setup made, so the extent and scroll
    // room are worked out again. The copy starts scrolled to the top.
    w->LayoutClient();
    return w;
}

// Counts the window itself, its title and the client's own weight: a titled window whose client
// weighs 5 gives 7.
int64_t GcWindow::Weight() const { return 1 + (Title ? 1 : 0) + (Client ? Client->Weight() : 0); }

// Searches the client alone; the window's own name and its title are not matched.
GcComponent* GcWindow::Find(const char* name) const { return Client ? Client->Find(name) : nullptr; }

void GcWindow::SetTitle(const char* text)
{
    if (!Title)
        return;
    Title->SetText(text);
    // The tab follows its text, rounded up so that a fraction of a pixel is not lost: a width of
    // 41.3 becomes 42.
    if (Settings.Style == 2)
        Title->SetSize(int32_t(std::ceil(Title->TextWidth())), Title->Height);
    MarkDirty();
}

// Measures the content, picks the client's rectangle by style, then takes off room for a scroll
// bar if the content is too high. Each call resets the scroll position, so adding or removing a
// child or resizing the window returns the view to the top.
void GcWindow::LayoutClient()
{
    if (!Client)
        return;
    // Must come first, as ContentHeight is compared with the available height further down.
    Client->UpdateExtent(false);
    Client->SetScroll(0, 0);
    const bool titled = Settings.HasTitle && Title;
    float x = 0, y = 0, w = float(Width), h = float(Height);
    switch (Settings.Style) {
    case 0: {
        // Scroll style 2 reserves a wider right margin for the bar. A width of 200 leaves 200 - 15
        // - 10 = 175 for the client, against 200 - 10 = 190 for the other scroll styles.
        const int k = Settings.ScrollStyle == 2 ? 3 : 2, f = Settings.ScrollStyle == 2 ? 10 : 0;
        x = 5;
        y = titled ? float(Settings.HeadHeight + 5) : 5.0f;
        // Whole pixels, cut towards zero; std::trunc, as a width of a hostile page may lie beyond an int.
        w = std::trunc(float(Width) - 5.0f * float(k) - float(f));
        h = float((titled ? Height - Settings.HeadHeight : Height) - 10);
        // The track that takes mouse presses, in window coordinates. With width 200, height 100,
        // scroll style 2 and a title of height 16, it spans x 175 to 195 and y 5 to 79.
        ThumbArea[0] = float(Width) - 5.0f * float(k) - 10.0f;
        ThumbArea[1] = 5.0f;
        ThumbArea[2] = float(Width) - 5.0f;
        ThumbArea[3] = float(Height) - (titled ? float(Settings.HeadHeight + 5) : 5.0f);
        break;
    }
    // Styles other than 0 do not set ThumbArea. It keeps its initial zeros, which DragThumb
    // rejects by its height.
    case 1:
        x = 2;
        y = 2;
        w = float(Width - 4);
        h = float(Height - 4);
        break;
    default: break;
    }
    // Overflowing content costs the client another 10 units of width, so the 175 above becomes
    // 165. With scroll style 0 the flag stays false however high the content is.
    if (float(Client->ContentHeight) > h && Settings.ScrollStyle != 0) {
        w -= 10.0f;
        ScrollBarShown = true;
    } else {
        ScrollBarShown = false;
    }
    Client->MoveTo(x, y);
    Client->SetSize(int32_t(w), int32_t(h));
    if (Settings.SizeFit)
        FitToContent();
}

// Works the other way round from LayoutClient: the client shrinks or grows to its content and the
// window is sized around it. A client of 180 by 50 under a title of height 16 gives a window of
// 190 by 81. Style 2 keeps its size.
void GcWindow::FitToContent()
{
    Client->FitToContent();
    const bool titled = Settings.HasTitle && Title;
    if (Settings.Style == 0 && titled) {
        // The base SetSize is called on purpose: GcWindow::SetSize runs LayoutClient, which would
        // come back here when SizeFit is set.
        GcComponent::SetSize(Client->Width + 10, Client->Height + Settings.HeadHeight + 15);
        Title->SetSize(Width - 10, Title->Height);
    } else if (Settings.Style == 0) {
        GcComponent::SetSize(Client->Width + 10, Client->Height + 10);
    } else if (Settings.Style == 1) {
        GcComponent::SetSize(Client->Width + 10, Client->Height + Settings.HeadHeight + 15);
    }
}

// Turns a pointer height into a scroll offset, in proportion to its place on the track. With a
// track from 5 to 79 and content 300 high, a pointer 42 below the window's top gives 37 / 74 * 300
// = 150. A track without height is refused, since it is the divisor.
void GcWindow::DragThumb(int32_t, int32_t y)
{
    if (!Client || ThumbArea[3] - ThumbArea[1] == 0.0f)
        return;
    float sx, sy;
    GetScreenPos(sx, sy);
    // The screen position includes the GUI scale and is divided by it to match the units of y and
    // ThumbArea.
    const float top = sy / ScaleY();
    const float scroll = (float(y) - top - ThumbArea[1]) / (ThumbArea[3] - ThumbArea[1]) * float(Client->ContentHeight);
    Client->SetScroll(0, scroll);
}

// ---- children, page and state -------------------------------------------------------------------------

void GcWindow::AddChild(GcComponent* child)
{
    Client->AddChild(child);
    LayoutClient();
}

void GcWindow::RemoveChild(GcComponent* child)
{
    // When the client itself is taken out, only the pointer is dropped: nothing is deleted here,
    // and no layout follows, as there is nothing left to lay out.
    if (child == Client) {
        Client = nullptr;
        return;
    }
    if (Client)
        Client->RemoveChild(child);
    LayoutClient();
}

// The window comes first, then the client's children are walked directly, so neither the client
// container nor the title is put on the list by this method.
void GcWindow::Collect(PtrList& list)
{
    list.Add(this);
    for (GcComponent* c : Client->Children)
        c->Collect(list);
}

void GcWindow::AfterLoad() { Client->AfterLoad(); }

// Besides passing the mark on, this makes the next Update of a style 1 panel rebuild its outline.
void GcWindow::MarkDirty()
{
    Dirty = true;
    if (Title)
        Title->MarkDirty();
    if (Client)
        Client->MarkDirty();
}

void GcWindow::SetPage(GcPage* page)
{
    Page = page;
    if (Title)
        Title->SetPage(page);
    Client->SetPage(page);
}

void GcWindow::ClearPage()
{
    Page = nullptr;
    if (Title)
        Title->ClearPage();
    Client->ClearPage();
}

void GcWindow::PlayShowAnim()
{
    GcComponent::PlayShowAnim();
    // An effect already running is not restarted. Updating the tracks at time 0 puts the start
    // values back, so a replay does not begin with the sizes left by the previous run.
    if (Settings.Style == 0 && Settings.Efx == 1 && !EfxRunning) {
        for (KeyTrack& t : EfxTracks)
            t.Update(0.0f);
        EfxClock = 0.0f;
        EfxRunning = true;
    }
}

bool GcWindow::Show()
{
    // If the base refuses, the opening effect is not replayed and title and client are left alone.
    if (!GcComponent::Show())
        return false;
    PlayShowAnim();
    if (Title)
        Title->Show();
    Client->Show();
    return true;
}

bool GcWindow::Hide()
{
    if (!GcComponent::Hide())
        return false;
    if (Title)
        Title->Hide();
    Client->Hide();
    // A hidden window must not go on holding the mouse from a thumb drag.
    if (Desktop && Desktop->GetCapture() == this)
        Desktop->SetCapture(nullptr);
    return true;
}

void GcWindow::Enable()
{
    GcComponent::Enable();
    Client->Enable();
}

void GcWindow::Disable()
{
    GcComponent::Disable();
    Client->Disable();
}

bool GcWindow::MoveBy(float dx, float dy)
{
    if (!GcComponent::MoveBy(dx, dy))
        return false;
    // The style 1 outline is stored in screen positions and rebuilt only while Dirty, so without
    // this it would stay at the old place.
    MarkDirty();
    return true;
}

bool GcWindow::SetSize(int32_t width, int32_t height)
{
    if (!GcComponent::SetSize(width, height))
        return false;
    LayoutClient();
    return true;
}

// ---- input ------------------------------------------------------------------------------------------

bool GcWindow::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    // The position arrives in the parent's coordinates. The client and the track test need it
    // relative to the window: x = 130 with X = 99.6 gives 130 - 100 = 30.
    const int32_t lx = x - int32_t(std::lround(X)), ly = y - int32_t(std::lround(Y));
    // The client sees the message before the window acts on it, but its answer counts only for
    // messages not handled below.
    const bool client = Client->OnInput(lx, ly, message, param);
    const uint32_t m = message & 0xFFFF;
    if (m == gcmsg::MouseMove)
        return StopFlags[1];
    // A press on the track only takes the capture; the scrolling itself is done by DragThumb,
    // reached through Drag.
    if (m == gcmsg::LButtonDown && ScrollBarShown && ThumbArea[0] <= float(lx) && float(lx) <= ThumbArea[2] &&
        ThumbArea[1] <= float(ly) && float(ly) <= ThumbArea[3]) {
        if (Desktop)
            Desktop->SetCapture(this);
        return true;
    }
    if (m == gcmsg::MouseWheel && Picked && Settings.ScrollStyle != 0) {
        // The wheel step grows with the content: 300 high in a client of 75 moves 300 * 10 / 75 =
        // 40. A client without height gives a step of 0, not a division by zero.
        const float step = Client->Height > 0 ? float(Client->ContentHeight) * 10.0f / float(Client->Height) : 0.0f;
        // The high half of the message carries the wheel delta, and the cast restores its sign:
        // 0xFF88 becomes -120, which scrolls down.
        const int16_t delta = int16_t(message >> 16);
        Client->SetScroll(Client->ScrollX, Client->ScrollY + (delta < 0 ? step : -step));
        return true;
    }
    return client;
}

// ---- the frame --------------------------------------------------------------------------------------

void GcWindow::EmitBackground(float l, float t, float r, float b)
{
    // Both colours take on the window's current tint before use. Style numbers without a case
    // below paint nothing.
    const ColorF c1 = TransformColor(Settings.BgrCol1), c2 = TransformColor(Settings.BgrCol2);
    switch (Settings.BgrStyle) {
    case 1: EmitRect(l, t, r, b, c1, BackgroundTexture, 1); break;
    case 4: EmitRect(l, t, r, b, c1, nullptr, 1); break;
    case 3: EmitGradientRect(l, t, r, b, c1, c1, c2, c2); break;
    case 6: EmitGradientRect(l, t, r, b, c1, c2, c1, c2); break;
    case 7: {
        // The two halves share this middle line and both have BgrCol2 there, so the gradient runs
        // on without a visible seam. Case 8 does the same from left to right.
        const float m = (t + b) / 2.0f;
        EmitGradientRect(l, t, r, m, c1, c1, c2, c2);
        EmitGradientRect(l, m, r, b, c2, c2, c1, c1);
        break;
    }
    case 8: {
        const float m = (l + r) / 2.0f;
        EmitGradientRect(l, t, m, b, c1, c2, c1, c2);
        EmitGradientRect(m, t, r, b, c2, c1, c2, c1);
        break;
    }
    default: break;
    }
}

// Emits the frame for one of three styles. While the opening effect runs it replaces everything
// else: background, client and title are neither emitted nor updated until it ends.
bool GcWindow::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                      const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const float l = CornerX[0], t = CornerY[0], r = CornerX[3], b = CornerY[3];
    const GcViewport* clientViewport = OwnViewPort ? &ViewPort : viewport;
    // In styles 0 and 1 the client gets these neutral colours, so the window's tint is not passed
    // down; style 2 hands on MulColor and AddColor instead.
    const ColorF white{1, 1, 1, 1}, zero{0, 0, 0, 0};
    const ColorF border = TransformColor(Settings.BorderColor);
    const float ox = originX + X, oy = originY + Y;
    const bool titled = Settings.HasTitle && Title;
    if (Settings.Style == 0 && EfxRunning) {
        EfxClock += dt;
        for (KeyTrack& track : EfxTracks)
            track.Update(EfxClock);
        // Measuring from the centre makes the rectangle grow evenly to all sides.
        const float cx = (l + r) / 2.0f, cy = (t + b) / 2.0f;
        if (Outline) {
            Outline->Clear();
            Outline->MoveTo(cx - EfxWidth / 2, cy - EfxHeight / 2);
            Outline->LineTo(cx + EfxWidth / 2, cy - EfxHeight / 2);
            Outline->LineTo(cx + EfxWidth / 2, cy + EfxHeight / 2);
            Outline->LineTo(cx - EfxWidth / 2, cy + EfxHeight / 2);
            Outline->LineTo(cx - EfxWidth / 2, cy - EfxHeight / 2);
            Outline->EndPath();
            Outline->Draw(0, 0, 1.0f);
        }
        if (EfxClock >= 0.35f) {
            // Every 2 units of EfxBlink switch the fill: a value of 3 gives 1, odd, so BgrCol1,
            // while 5 gives 2, even, so white.
            const bool even = int32_t(EfxBlink / 2.0f) % 2 == 0;
            EmitRect(cx - EfxWidth / 2, cy - EfxHeight / 2, cx + EfxWidth / 2, cy + EfxHeight / 2,
                     even ? TransformColor(white) : TransformColor(Settings.BgrCol1), nullptr, 1);
        }
        // The end matches the last key of the blink track; the normal window is emitted from the
        // next Update on.
        if (EfxClock >= 0.5f)
            EfxRunning = false;
    } else if (Settings.Style == 0) {
        EmitBackground(l, t, r, b);
        Client->Update(l, t, dt, clientViewport, white, zero);
        if (Settings.ScrollStyle == 2) {
            const float ch = float(Client->Height), content = float(Client->ContentHeight);
            // The visible share of the content sets both the thumb's length and its travel. A
            // client 74 high with content 296 gives 0.25, so the thumb is 18.5 long, and a scroll
            // of 148 moves it down by 37. Content that fits gives 1 and a thumb of full length.
            const float ratio = content > ch && content > 0.0f ? ch / content : 1.0f;
            Thumb[0] = float(Width) - 15.0f;
            Thumb[2] = float(Width) - 5.0f;
            Thumb[1] = Client->Y + Client->ScrollY * ratio;
            Thumb[3] = Thumb[1] + ch * ratio;
            EmitRect(ox + Thumb[0], oy + Thumb[1], ox + Thumb[2], oy + Thumb[3], Settings.ScrollColor, nullptr, 1);
            EmitVLine(ox + float(Width) - 19.0f, oy + (titled ? float(Settings.HeadHeight) : 0.0f), ch + 10.0f, border,
                      border);
        }
        if (titled)
            Title->Update(l, t, dt, viewport, MulColor, AddColor);
        if (Settings.BorderGlow && Settings.ScrollStyle == 0 && !titled) {
            // Each corner gets a pair of triangles with the border colour at the corner itself,
            // fading to nothing along its two edges and 6 units inwards. A title or a scroll style
            // other than 0 turns the glow off.
            const float d = 6.0f;
            EmitTriangle(l, t, r - d, t + d, r, t, zero, zero, border);
            EmitTriangle(r - d, t + d, r, t, r, b, zero, border, zero);
            EmitTriangle(l, t, l + d, b - d, l, b, zero, zero, border);
            EmitTriangle(l + d, b - d, l, b, r, b, zero, border, zero);
            EmitTriangle(l, b, l + d, t + d, l, t, zero, zero, border);
            EmitTriangle(l + d, t + d, l, t, r, t, zero, border, zero);
            EmitTriangle(r, t, r - d, b - d, r, b, zero, zero, border);
            EmitTriangle(r - d, b - d, r, b, l, b, zero, border, zero);
        }
        EmitFrame(l, t, r, b, border);
    } else if (Settings.Style == 1) {
        Client->Update(l, t, dt, clientViewport, white, zero);
        // The panel's body is textured with the lace in a colour whose channels are all 0: it shows
        // nothing under alpha blending.
        EmitCutShape(l, t, r, b, Settings.CutSize, Settings.CutPos, zero, Desktop ? Desktop->BlueLace : nullptr, true,
                     1);
        // The path is kept between frames and rebuilt only after a change. One corner is cut, top
        // left for CutPos 0 and top right otherwise: a CutSize of 6 starts the first path at (l +
        // 6, t) and brings it back up to (l, t + 6).
        if (Outline && Dirty) {
            Outline->Clear();
            const float c = Settings.CutSize;
            if (Settings.CutPos == 0) {
                Outline->MoveTo(l + c, t);
                Outline->LineTo(r, t);
                Outline->LineTo(r, b);
                Outline->LineTo(l, b);
                Outline->LineTo(l, t + c);
                Outline->LineTo(l + c, t);
            } else {
                Outline->MoveTo(l, t);
                Outline->LineTo(r - c, t);
                Outline->LineTo(r, t + c);
                Outline->LineTo(r, b);
                Outline->LineTo(l, b);
                Outline->LineTo(l, t);
            }
            Outline->EndPath();
            Outline->Draw(0, 0, 1.0f);
        }
    } else if (Settings.Style == 2) {
        const float titleX = Title ? Title->X : 0.0f;
        const float titleW = Title ? Title->DrawnWidth : 0.0f;
        EmitVLine(ox, oy, float(Height) + 1.0f, border, border);
        EmitVLine(ox + float(Width), oy, float(Height) + 1.0f, border, border);
        // The top border is drawn in two pieces to leave a gap for the title. With width 200, the
        // title at 20 and 60 wide, the first runs from 0 to 20 and the second starts at 80 with
        // length 200 - 80 + 1 = 121.
        EmitHLine(ox, oy, titleX, border, border);
        EmitHLine(ox + titleX + titleW, oy, float(Width) - (titleX + titleW) + 1.0f, border, border);
        EmitHLine(ox, oy + float(Height), float(Width) + 1.0f, border, border);
        EmitBackground(l, t, r, b);
        Client->Update(l, t, dt, clientViewport, MulColor, AddColor);
        if (Title)
            Title->Update(l, t, dt, viewport, MulColor, AddColor);
    }
    // The mark is cleared once the frame is emitted, except during the opening effect, whose shape
    // changes each frame.
    Dirty = EfxRunning;
    return true;
}

// The window's own batches go first so that title and client appear on top of the background. They
// use the viewport passed in, while the children are clipped to the window's own one if it has
// any.
bool GcWindow::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    const GcViewport* clip = OwnViewPort ? &ViewPort : viewport;
    RenderBatches(viewport);
    if (Title)
        Title->Draw(clip);
    Client->Draw(clip);
    // A style 0 outline still holds its last shape after the effect, so it is used only while the
    // effect runs; style 1 needs its outline every time.
    if (Outline && (EfxRunning || Settings.Style == 1)) {
        ShapeViewport vp{};
        // Stays null when there is no clip, so the outline does not keep a viewport from an
        // earlier frame.
        const ShapeViewport* use = nullptr;
        if (clip) {
            vp = ShapeViewport{float(clip->X), float(clip->Y), float(clip->Width), float(clip->Height), 0.0f, 1.0f};
            use = &vp;
        }
        Outline->SetViewport(use);
        if (Desktop)
            Desktop->PrepareDraw();
    }
    return true;
}
