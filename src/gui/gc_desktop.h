#pragma once
// GcDesktop: the single root of the old GUI. The game object makes it once for the virtual screen of
// 1024 x 768 GUI units. It keeps the shown pages (updated, drawn and offered input in that order, the
// most recently shown on top), the vertex buffer every component of every shown page records its
// vertices in each frame, the mouse position and capture, the predefined containers of
// "gui\containers\" that screens copy by name, the default colours, the GUI fonts and the effect
// texture "fx\bluelace".
//
// "gui/defcolors.ini" holds pairs until its end: an index 2..99 and a colour of four floats (red,
// green, blue, alpha), optionally enclosed in "<" and ">" with commas between them. Each pair sets
// that entry of DefaultColors (basic/files/in_file.h); entries 0 and 1 stay zero.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/device/screen_vertex.h"
#include "gui/core/gc_read_budget.h"
#include "gui/printer_font.h"

class DDynVertexBuffer;
class FolderWalk;
struct FolderEntry;
class WaveIO;
class DSpace;
class DTexture;
class GcComponent;
class GcContainer;
class GcPage;

inline constexpr const char* DefaultColorsFile = "gui/defcolors.ini";

// A GUI font: its texture name and the text margins the text components read.
struct GcFontRow {
    const char* Name;
    float Margins[4];
};
inline constexpr int GcFontRows = 10;
// The deepest a container file may lie below the container folder: a container's name holds its
// sub-folders.
inline constexpr int MaxContainerFolderDepth = 16;
extern const GcFontRow GcFonts[GcFontRows];

class GcDesktop {
public:
    static constexpr int32_t VertexCapacity = 16000;
    static constexpr int32_t ViewFlagCount = 18;

    GcDesktop(DSpace* device, WaveIO* sound, int32_t width, int32_t height, int32_t colourDepth);
    ~GcDesktop();
    GcDesktop(const GcDesktop&) = delete;
    GcDesktop& operator=(const GcDesktop&) = delete;

    // Reads the default colour file into DefaultColors. False when the file does not exist (the
    // colours stay as they are); an index outside 2..99 is the input error "Invalid color index"
    // with the file and line, and a malformed pair the reader's own input error.
    static bool LoadDefaultColors();

    // Once after construction: the default colours, the vertex store, the predefined containers, the
    // view flags, the fonts and the effect texture. False when a font or the effect texture is missing
    // (what was loaded before stays).
    bool Init();
    // Destroys the shown pages, the predefined containers and the loaded textures.
    void Done();

    // The frame: every shown page records its components' vertices, then draws them.
    void Update(float dt);
    void Render();
    // The 2-D drawing state of the shared vertices (pages set it before drawing).
    void PrepareDraw();
    // A window message: true when a page (or its screen) handled it.
    bool OnInput(uint32_t message, uint64_t wParam, int64_t lParam);
    // Tells the pages the mouse is not over that a button (0 left, 1 right) went down.
    void ButtonPressedOutside(int32_t button);
    void RegisterPage(GcPage* page);
    void UnregisterPage(GcPage* page);
    const std::vector<GcPage*>& ShownPages() const { return Pages; }

    // The predefined container of that name (without regard to case), or none; screens copy it.
    GcContainer* FindContainer(const char* name) const;
    // Reads every ".cont" file of folder + subFolder and its sub-folders (one walk: each folder once,
    // FolderWalk), each within its own read budget and all of them within one whole
    // (GcReadBudget::StartupUnits); their bytes, what they include and the folders listed are charged
    // to a whole as well (InputWhole).
    void LoadContainers(const char* folder, const char* subFolder);
    // Takes a container as predefined (owned).
    void AddContainer(GcContainer* container);

    // The mouse capture: while a component holds it, it gets the mouse moves through its drag
    // operation and no page gets any message; a left-button-up releases it.
    void SetCapture(GcComponent* component) { Capture = component; }
    GcComponent* GetCapture() const { return Capture; }

    // The vertices recorded this frame.
    ScreenVertex* ReserveVertices(int32_t count);
    ScreenVertex* VertexData() { return Vertices.data(); }
    int32_t VerticesInUse() const { return VerticesUsed; }
    // Makes the recorded vertices stream 0 of the device; false without a device buffer.
    bool BindVertices();

    // GUI units to back-buffer pixels (1 without a device).
    float ScaleX() const;
    float ScaleY() const;
    // The font of a row of the font table with its metrics; none when the row has no font.
    const PrinterFont* FontOf(int32_t row) const;
    // Gives a row a font table without a texture (what the text components measure with).
    bool SetFontTable(int32_t row, const uint8_t* table, int32_t size);

    // Set while the old GUI is busy with a page of its own; the star map's way back to the galaxy
    // waits for it.
    static inline uint8_t Busy = 0;
    // Plays a sound of the engine's sound table at the origin (the game sets it; buttons click with it).
    static inline void (*PlaySound)(int32_t id) = nullptr;

    DSpace* Device = nullptr;
    WaveIO* Sound = nullptr;
    int32_t ScreenWidth = 1024, ScreenHeight = 768;
    int32_t ColorDepth = 32;
    int32_t OriginX = 0, OriginY = 0;
    int32_t MouseX = 0, MouseY = 0;
    bool ViewFlags[ViewFlagCount] = {};
    PrinterFont Fonts[GcFontRows];
    DTexture* BlueLace = nullptr;

private:
    std::vector<ScreenVertex> Vertices;  // the frame's recorded vertices (VertexCapacity of them)
    int32_t VerticesUsed = 0;
    std::unique_ptr<DDynVertexBuffer> VertexBuffer;
    bool Uploaded = false;  // this frame's vertices are in the device buffer
    std::vector<GcPage*> Pages;  // shown, the most recently shown last
    std::vector<GcContainer*> Containers;  // owned
    // The first container of each name, by its name in lower case.
    std::unordered_map<std::string, GcContainer*> ContainersByName;
    GcComponent* Capture = nullptr;

    // The containers of a folder's listing (subFolder below folder), then its sub-folders'; a sub-folder
    // more than MaxContainerFolderDepth folders deep is an input error naming it.
    void LoadContainerFolder(const char* folder, const std::string& subFolder, const std::vector<FolderEntry>& entries,
                             GcReadBudget::Whole& whole, FolderWalk& walk);
};

// The desktop the game object made (none before its start-up made it, and on a dedicated server).
extern GcDesktop* TheDesktop;
