/*
 * Keeps the pages being shown and passes time, drawing and window messages on to them, along with
 * the resources they share. A frame is Update, which empties the vertex store and lets the pages
 * record into it, then Render, which has them draw; BindVertices copies the store to the device
 * once between the two. Input runs from the last page in the list to the first, unless a component
 * holds the capture. Pages may leave the list while they are updated or given input, so those
 * loops walk a copy and check it against the live list.
 */
#include "gui/gc_desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "basic/core/app_host.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/files/folder_walk.h"
#include "basic/files/in_file.h"
#include "basic/files/input_whole.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_name_key.h"
#include "gui/core/gc_page.h"
#include "gui/core/gc_screen_link.h"

const GcFontRow GcFonts[GcFontRows] = {
    {"fonts\\ocr", {0, 0, 0, 0}},    {"fonts\\arial", {0, 0, 0, 0}}, {"fonts\\arial", {0, 0, 0, 0}},
    {"fonts\\aero", {-1, 4, -1, 3}}, {nullptr, {0, 0, 0, 0}},        {nullptr, {0, 0, 0, 0}},
    {nullptr, {0, 0, 0, 0}},         {nullptr, {0, 0, 0, 0}},        {nullptr, {0, 0, 0, 0}},
    {nullptr, {0, 0, 0, 0}},
};

GcDesktop* TheDesktop = nullptr;

namespace {

bool EndsWithCont(const std::string& name)
{
    return name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 5, ".cont") == 0;
}

}  // namespace

bool GcDesktop::LoadDefaultColors()
{
    if (!PackChain)
        return false;
    std::unique_ptr<InFile> file(OpenCountedFile(DefaultColorsFile));
    if (!file)
        return false;
    for (;;) {
        char token[TokenBufferSize];
        const int32_t kind = file->ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            break;
        if (kind != TokenInt)
            file->InputError("Not an integer");
        // More than three characters cannot be an index of the table (and must not overflow).
        const long index = std::strlen(token) > 3 ? -1 : std::strtol(token, nullptr, 10);
        // Three characters still admit 100 to 999, so the range is tested as well: "99" passes,
        // "100" is refused here, and "0042" has already become -1. The index selects the table row
        // written below, so nothing out of range may get past this point.
        if (index < 2 || index >= DefaultColorCount)
            file->InputError("Invalid color index");
        float colour[4];
        // The opening bracket decides the form of the whole pair: "5 <1, 0, 0, 1>" needs its
        // commas and closing bracket, "5 1 0 0 1" is read as plain floats.
        const bool bracketed = file->ReadToken("<", true);
        for (int i = 0; i < 4; ++i) {
            if (bracketed && i)
                file->ReadToken(",");
            colour[i] = file->ReadFloat();
        }
        if (bracketed)
            file->ReadToken(">");
        std::memcpy(DefaultColors[index], colour, sizeof colour);
    }
    return true;
}

// The vertex store gets its full size here and is not resized afterwards, so the pointers
// ReserveVertices hands out are not moved by later requests.
GcDesktop::GcDesktop(DSpace* device, WaveIO* sound, int32_t width, int32_t height, int32_t colourDepth)
    : Device(device), Sound(sound), ScreenWidth(width), ScreenHeight(height), ColorDepth(colourDepth),
      Vertices(size_t(VertexCapacity))
{ }

GcDesktop::~GcDesktop() { Done(); }

bool GcDesktop::Init()
{
    LoadDefaultColors();
    VerticesUsed = 0;
    if (Device && Device->Device) {
        VertexBuffer = std::make_unique<DDynVertexBuffer>(Device, VertexCapacity, ScreenVertexFVF,
                                                          int32_t(sizeof(ScreenVertex)), false);
        if (!VertexBuffer->Reserve(VertexCapacity))
            return false;
    }
    LoadContainers("gui\\containers\\", "");
    // With 18 flags this sets 6 to 17 and leaves 0 to 5 as they were.
    for (int i = ViewFlagCount - 12; i < ViewFlagCount; ++i)
        ViewFlags[i] = true;
    if (!Device)
        return true;
    for (int row = 0; row < GcFontRows; ++row)
        if (GcFonts[row].Name && !Fonts[row].Load(Device, GcFonts[row].Name))
            return false;
    BlueLace = Device->GetTexture("fx\\bluelace");
    return BlueLace && BlueLace->Texture;
}

void GcDesktop::Done()
{
    while (!Pages.empty()) {
        GcPage* page = Pages.back();
        delete page;  // leaves the list
        // Covers a page whose destructor did not take it out of the list; otherwise the loop would
        // delete it again.
        if (!Pages.empty() && Pages.back() == page)
            Pages.pop_back();
    }
    for (GcContainer* c : Containers)
        delete c;
    Containers.clear();
    ContainersByName.clear();
    VertexBuffer.reset();
    for (PrinterFont& font : Fonts)
        font.Release();
    if (BlueLace)
        BlueLace->Release();
    BlueLace = nullptr;
    Capture = nullptr;
}

const PrinterFont* GcDesktop::FontOf(int32_t row) const
{
    return row >= 0 && row < GcFontRows && Fonts[row].CellHeight > 0 ? &Fonts[row] : nullptr;
}

bool GcDesktop::SetFontTable(int32_t row, const uint8_t* table, int32_t size)
{
    return row >= 0 && row < GcFontRows && Fonts[row].ReadTable(table, size, GcFonts[row].Name);
}

// A zero or negative scale also falls back to 1, since OnInput divides by these values.
float GcDesktop::ScaleX() const { return Device && Device->ScaleX > 0.0f ? Device->ScaleX : 1.0f; }
float GcDesktop::ScaleY() const { return Device && Device->ScaleY > 0.0f ? Device->ScaleY : 1.0f; }

// ---- the frame --------------------------------------------------------------------------------------

ScreenVertex* GcDesktop::ReserveVertices(int32_t count)
{
    // A request is met whole or not at all: with 15998 used, asking for 6 would make 16004, past
    // 16000, and returns null without changing the count, so a later request for 2 still fits.
    if (count <= 0 || Vertices.empty() || VerticesUsed + count > VertexCapacity)
        return nullptr;
    ScreenVertex* v = &Vertices[size_t(VerticesUsed)];
    VerticesUsed += count;
    return v;
}

void GcDesktop::Update(float dt)
{
    VerticesUsed = 0;
    Uploaded = false;
    // A page may hide itself while it updates: walk a copy.
    const std::vector<GcPage*> pages = Pages;
    // An earlier page in the loop may have taken this one off the list, so it is looked up before
    // it is touched. A page registered meanwhile waits for the next frame.
    for (GcPage* page : pages)
        if (std::find(Pages.begin(), Pages.end(), page) != Pages.end())
            page->Update(dt);
}

bool GcDesktop::BindVertices()
{
    if (!VertexBuffer || !Device)
        return false;
    // Only the first successful call after Update copies; later ones just set the stream. Vertices
    // reserved after that copy do not reach the device this frame, so recording has to finish
    // before drawing begins. After a failed lock the next call tries again.
    if (!Uploaded) {
        if (VerticesUsed == 0)
            return false;
        void* p = VertexBuffer->Lock(0, VerticesUsed);
        if (!p)
            return false;
        std::memcpy(p, Vertices.data(), size_t(VerticesUsed) * sizeof(ScreenVertex));
        VertexBuffer->Unlock();
        Uploaded = true;
    }
    Device->SetStream(0, VertexBuffer->Buffer, uint32_t(sizeof(ScreenVertex)));
    return true;
}

void GcDesktop::PrepareDraw()
{
    if (!Device || !Device->Device)
        return;
    Device->DisableStage(0);
    Device->SetFVF(ScreenVertexFVF);
}

void GcDesktop::Render()
{
    if (!Device || !Device->Device)
        return;
    PrepareDraw();
    Device->SetRenderState(gfx::RenderState::DitherEnable, 0);
    // This walks the live list, so a page's Draw must not register or unregister pages. The last
    // page is drawn last and so lies on top.
    for (GcPage* page : Pages)
        page->Draw();
    Device->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
    Device->SetRenderState(gfx::RenderState::DitherEnable, 1);
    Device->SetBlendMode(0);
}

// ---- pages and input --------------------------------------------------------------------------------

void GcDesktop::RegisterPage(GcPage* page)
{
    if (std::find(Pages.begin(), Pages.end(), page) == Pages.end())
        Pages.push_back(page);
}

void GcDesktop::UnregisterPage(GcPage* page)
{
    auto it = std::find(Pages.begin(), Pages.end(), page);
    if (it != Pages.end())
        Pages.erase(it);
}

void GcDesktop::ButtonPressedOutside(int32_t button)
{
    const std::vector<GcPage*> pages = Pages;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        GcPage* page = *it;
        if (std::find(Pages.begin(), Pages.end(), page) == Pages.end() || page->MouseInside)
            continue;
        // The button sits above the low 16 bits of the code, so the right button gives 65536 +
        // PressedOutside; the screen gets the button in wParam instead.
        page->OnInput(MouseX, MouseY, uint32_t(button) * 65536u + gcmsg::PressedOutside, 0);
        if (page->Screen && page->Screen->ScreenActive())
            page->Screen->OnScreenInput(gcmsg::PressedOutside, uint64_t(button), 0);
    }
}

// Turns a window message into a code for the pages: the message in the low 16 bits, a key or wheel
// value in the high 16, and a param of 1 for a double click. Pages get this code, their screens
// the untouched message.
bool GcDesktop::OnInput(uint32_t message, uint64_t wParam, int64_t lParam)
{
    uint32_t code = 0;
    int32_t param = 0;
    switch (message) {
    case gcmsg::MouseMove:
        // The low word of lParam is x and the high word y, in pixels; at a scale of 1.25, pixel
        // (400, 200) becomes (320, 160). Button and key messages reuse the position stored here.
        MouseX = int32_t(std::lround(float(uint32_t(lParam) & 0xFFFF) / ScaleX()));
        MouseY = int32_t(std::lround(float((uint32_t(lParam) >> 16) & 0xFFFF) / ScaleY()));
        if (Capture) {
            Capture->Drag(MouseX, MouseY);
            return true;
        }
        code = gcmsg::MouseMove;
        break;
    case gcmsg::KeyDown:
    case gcmsg::KeyUp:
    case gcmsg::Char: code = message | uint32_t(wParam & 0xFFFF) << 16; break;
    case gcmsg::LButtonDown:
    case gcmsg::LButtonDblClk:
        // The outside press is announced before the press itself is offered, so a page that hides
        // in answer is no longer in the list copied below.
        if (!Capture)
            ButtonPressedOutside(0);
        code = gcmsg::LButtonDown;
        param = message == gcmsg::LButtonDblClk ? 1 : 0;
        break;
    case gcmsg::LButtonUp: code = gcmsg::LButtonUp; break;
    case gcmsg::RButtonDown:
    case gcmsg::RButtonDblClk:
        if (!Capture)
            ButtonPressedOutside(1);
        code = gcmsg::RButtonDown;
        param = message == gcmsg::RButtonDblClk ? 1 : 0;
        break;
    case gcmsg::RButtonUp: code = gcmsg::RButtonUp; break;
    // The wheel's turn is carried over as raw bits: a step of -120 arrives as 0xFF88 and has to be
    // read as a signed 16-bit value.
    case gcmsg::MouseWheel: code = gcmsg::MouseWheel | uint32_t((wParam >> 16) & 0xFFFF) << 16; break;
    default: return false;
    }
    // The release that ends a capture is not offered to the pages either, and the caller gets
    // false.
    if (Capture) {
        if (code == gcmsg::LButtonUp)
            Capture = nullptr;
        return false;
    }
    const std::vector<GcPage*> pages = Pages;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        GcPage* page = *it;
        if (std::find(Pages.begin(), Pages.end(), page) == Pages.end())
            continue;
        if (page->OnInput(MouseX, MouseY, code, param))
            return true;
        GcScreenLink* screen = page->Screen;
        if (screen && screen->ScreenActive() && !screen->ScreenInputLocked() &&
            screen->OnScreenInput(message, wParam, lParam))
            return true;
    }
    return false;
}

// ---- predefined containers --------------------------------------------------------------------------

GcContainer* GcDesktop::FindContainer(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = ContainersByName.find(GcNameKey(name));
    return found == ContainersByName.end() ? nullptr : found->second;
}

void GcDesktop::AddContainer(GcContainer* container)
{
    if (!container)
        return;
    Containers.push_back(container);
    // An existing entry is kept, so of two containers with one name the first is found; the second
    // is still owned by Containers and deleted in Done.
    ContainersByName.emplace(GcNameKey(container->Name), container);
}

void GcDesktop::LoadContainers(const char* folder, const char* subFolder)
{
    GcReadBudget::Whole whole("the containers read at start");
    // What the files include, and their own bytes, are bounded as a whole too (the start's whole when
    // the game starts), and so are the folders listed.
    InputWhole files("the containers read at start");
    FolderWalk walk;
    LoadContainerFolder(folder, subFolder, walk.List(std::string(folder) + subFolder), whole, walk);
}

void GcDesktop::LoadContainerFolder(const char* folder, const std::string& subFolder,
                                    const std::vector<FolderEntry>& entries, GcReadBudget::Whole& whole,
                                    FolderWalk& walk)
{
    // The entries are taken first, so that reading a container (which may open further files) does
    // not run inside the enumeration. A sub-folder is listed from where this listing found it.
    for (const WalkEntry& entry : entries) {
        if (entry.IsFolder) {
            const std::string sub = subFolder + entry.Name + "\\";
            // The path ends in a backslash, so the count equals its depth: 16 nested folders pass
            // and a 17th is refused.
            if (std::count(sub.begin(), sub.end(), '\\') > MaxContainerFolderDepth) {
                // A container's name holds its sub-folders: one deeper than a name may go is an input
                // error naming it, rather than containers left out without a word.
                InFile place;
                place.Name = entry.Path;
                place.OnDisk = entry.OnDisk;
                place.Line = 0;
                place.InputError("Container folders nested more than %d deep", MaxContainerFolderDepth);
            }
            LoadContainerFolder(folder, sub, walk.List(entry), whole, walk);
        } else if (EndsWithCont(entry.Name)) {
            // The container's name: the sub-folder and the entry up to its first dot.
            std::string name = subFolder;
            // With subFolder "menus\", both "box.cont" and "box.v2.cont" give "menus\box", and
            // FindContainer returns the one listed first.
            name.append(entry.Name, 0, entry.Name.find('.'));
            AddContainer(GcContainer::LoadPredefined(this, name.c_str(), entry.Path.c_str(), &whole));
            HostDrawScreen();
        }
    }
}
