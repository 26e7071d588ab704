#pragma once
// GcComponent: the base of every element of the old GUI (windows, buttons, boxes, icons, containers
// and the rest). A component is read from a page or container file, lives in one page and perhaps in
// a parent container, and records its look each frame as a few draw batches in the desktop's shared
// vertex buffer. The base holds what all kinds share: the header (position and size in GUI units of
// the virtual 1024 x 768 screen), showing and hiding (also after a delay), the picked state, a
// key-frame animation of scale, rotation, position and two colours, the per-frame layout, hit tests,
// clipping against the parent, the common input answers and the primitive emitters the kinds draw with.
#include <cstdint>
#include <memory>

#include "basic/device/screen_vertex.h"
#include "basic/math/color.h"
#include "basic/math/key_track.h"
#include "basic/math/value_ramp.h"

class DTexture;
class GcContainer;
class GcDesktop;
class GcPage;
class InFile;
class PtrList;

// Type codes of the kinds (TypeCode).
enum GcType : int32_t {
    GcTypeNone = 0,  // rectangles, grids and mesh views
    GcTypeButton = 1000,
    GcTypeEditBox = 1001,
    GcTypeListBox = 1002,
    GcTypeStatus = 1003,
    GcTypeIcon = 1004,
    GcTypeWindow = 1006,
    GcTypeLine = 1007,
    GcTypeNpc = 1009,
    GcTypeContainer = 1010,
    GcTypeSlider = 1011,
    GcTypeScrollContainer = 1016,
    GcTypePolygon = 1017,
};

// GUI messages: the window message numbers, with the key of key messages in the high 16 bits.
namespace gcmsg {
constexpr uint32_t KeyDown = 256;
constexpr uint32_t KeyUp = 257;
constexpr uint32_t Char = 258;
constexpr uint32_t MouseMove = 512;
constexpr uint32_t LButtonDown = 513;
constexpr uint32_t LButtonUp = 514;
constexpr uint32_t LButtonDblClk = 515;
constexpr uint32_t RButtonDown = 516;
constexpr uint32_t RButtonUp = 517;
constexpr uint32_t RButtonDblClk = 518;
constexpr uint32_t MouseWheel = 522;
constexpr uint32_t PressedOutside = 101;  // a button went down outside the page (+ 65536 x button)
constexpr uint32_t Pick = 20000;  // the mouse entered the component
constexpr uint32_t Unpick = 20001;  // the mouse left it
constexpr int32_t Notification = 102;  // the code of every component notification
}  // namespace gcmsg

// A viewport: X, Y, Width, Height and the depth range (GUI units or device pixels, as said where used).
struct GcViewport {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 0.0f;
};

// The viewport common to a and b (see the .cpp); false without both or when they do not overlap.
bool IntersectViewports(GcViewport& out, const GcViewport* a, const GcViewport* b);

// A key frame: time (frame number), scale x and y, rotation in degrees, position x and y, the
// multiplying and the adding colour.
struct GcKeyFrame {
    enum { Time = 0, ScaleX, ScaleY, Rot, PosX, PosY, Mul, Add = Mul + 4, Count = Add + 4 };
    float V[Count] = {0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};

    ColorF MulColor() const { return {V[Mul], V[Mul + 1], V[Mul + 2], V[Mul + 3]}; }
    ColorF AddColor() const { return {V[Add], V[Add + 1], V[Add + 2], V[Add + 3]}; }
};

// The animated values (a key frame's 13 values after its time) and one track per value.
struct GcKeyTracks {
    GcKeyFrame Values;
    KeyTrack Tracks[GcKeyFrame::Count - 1];
    GcKeyTracks();
};

// An animation triple: from frame, to frame, end behaviour (-1 not played, 0 once, 1 wrap, 2 bounce).
struct GcAnim {
    float From = 0.0f, To = 0.0f;
    int32_t End = -1;
};

// One run of primitives in the desktop's shared vertex buffer.
struct GcBatch {
    int32_t Primitive = 0;  // 1 points, 2 lines, 3 line strip, 4 triangles, 5 strip, 6 fan
    DTexture* Texture = nullptr;
    int32_t Blend = 0;  // the device's blend mode number
    uint16_t Count = 0;
    uint16_t First = 0;
    bool Linear = true;
};

class GcComponent;
using GcHandler = void (*)(GcComponent* component);

class GcComponent {
public:
    static constexpr int MaxKeys = 8;
    static constexpr int NameSize = 64;

    explicit GcComponent(GcDesktop* desktop);
    // Frees the animation and the batches; a component in a parent leaves it.
    virtual ~GcComponent();
    GcComponent(const GcComponent&) = delete;
    GcComponent& operator=(const GcComponent&) = delete;

    // The factory: reads one component block (after its keyword and name) of a page or container file
    // and makes the component of the keyword's kind. An unknown keyword is the input error "Invalid
    // keyword"; none when the kind's set-up failed.
    static GcComponent* Create(InFile* file, const char* keyword, const char* name, GcDesktop* desktop);

    // ---- the kinds' operations --------------------------------------------------------------------
    virtual void PlayShowAnim();
    // The per-frame step (see the .cpp); false when the component is hidden. viewport: the clip
    // viewport a container hands its children (GUI units), or none.
    virtual bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                        const ColorF& addColor);
    // True once per update of a shown, unclipped component; the kinds then draw their batches.
    virtual bool Draw(const GcViewport* viewport);
    virtual bool HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const;
    // x, y in the page's (or parent's) coordinates; the border pixels are outside.
    virtual bool HitTest(int32_t x, int32_t y) const;
    // A GUI message at (x, y) in the page's (or parent's) coordinates; true when handled.
    virtual bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param);
    virtual void Layout(float originX, float originY, const GcKeyFrame& key);
    virtual bool Show();
    virtual bool Hide();
    virtual void ShowAfter(float delay);
    virtual void HideAfter(float delay);
    virtual void FreeResources() { }
    virtual void Enable();
    virtual void Disable();
    virtual void SetMulColor(const ColorF& colour, int32_t key);
    virtual void SetAddColor(const ColorF& colour, int32_t key);
    // A clip viewport of its own, dx, dy from the component's screen position (device pixels).
    virtual void SetViewport(float dx, float dy, uint32_t width, uint32_t height);
    virtual void SetParent(GcComponent* parent) { Parent = parent; }
    virtual bool MoveBy(float dx, float dy);
    void MoveTo(float x, float y) { MoveBy(x - X, y - Y); }
    void SetX(float x) { MoveBy(x - X, 0); }
    void SetY(float y) { MoveBy(0, y - Y); }
    virtual bool SetSize(int32_t width, int32_t height);
    // A prepared copy of the component under another name; none when the kind makes no copy.
    GcComponent* CloneNamed(const char* name);
    virtual GcComponent* Clone() const { return nullptr; }
    // What this component weighs in a file's read budget (GcReadBudget), and so what a copy of it
    // costs: one for itself and for each component it holds (a container's children, a list box's
    // rows, column components and cells, a window's client and title, a button's caption and picture),
    // and more for a kind whose work grows with its settings (a polygon's corners, a portrait's noise).
    virtual int64_t Weight() const { return 1; }
    virtual void SetPage(GcPage* page) { Page = page; }
    virtual void ClearPage() { Page = nullptr; }
    virtual void AddChild(GcComponent*) { }
    virtual void RemoveChild(GcComponent*) { }
    // Appends this component (containers their children too) to the list.
    virtual void Collect(PtrList& list);
    virtual void AfterLoad() { }
    virtual void MarkDirty() { Dirty = true; }
    // The device-pixel position of the top-left corner.
    virtual void GetScreenPos(float& x, float& y) const;
    // Page coordinates to the component's own (GUI units).
    virtual void ScreenToLocal(float& x, float& y) const;
    virtual void NotifyScrollParents();
    // The keyboard focus of writable edit boxes, which Tab moves among them.
    virtual bool Focusable() const { return false; }
    virtual bool HasFocus() const { return false; }
    virtual void SetFocus(bool) { }
    // A window's client container, where its children lie.
    virtual GcContainer* ClientContainer() const { return nullptr; }
    // The mouse moved while this component holds the desktop's capture (x, y: GUI units).
    virtual void Drag(int32_t /*x*/, int32_t /*y*/) { }

    // ---- reading ----------------------------------------------------------------------------------
    // Sets the header's position and size (components made by code).
    void SetHeader(float x, float y, int32_t width, int32_t height);
    // Sends a pick or an unpick to the component as the point lies over it or not (and it is shown).
    void TrackPick(int32_t x, int32_t y);
    // The stop flag of a button message (513, 514, 516, 517), or -1 for another message.
    static int32_t ButtonStopFlag(uint32_t message);
    // Clears the header and reads X, Y (floats), Width, Height (ints), each as ReadCoordinate and
    // ReadLength take it.
    void ReadHeader(InFile* file);
    // Every position, size and distance a page gives is taken within +-MaxExtent GUI units, more than any
    // screen holds: values near the limits of an int or a float would make the sums and the scaled
    // pixel values computed from them overflow.
    static constexpr int32_t MaxExtent = 1 << 14;
    static float ReadCoordinate(InFile* file);  // a float, clamped to +-MaxExtent
    static int32_t ReadLength(InFile* file);  // an int, clamped to +-MaxExtent
    // The values of one common keyword; false when word is none of them.
    bool ReadKeyword(InFile* file, const char* word);
    void ReadKeyFrame(InFile* file, GcKeyFrame& key);
    // Once at the end of reading (see the .cpp).
    bool Prepare(const char* name);
    // Appends a key frame to a prepared component (the default key frame stays the first).
    void AddKeyFrame(const GcKeyFrame& key);
    // Copies the header, name, animation triples and key frames of another component (for Clone).
    void CopyBaseFrom(const GcComponent& other);
    // The value readers take an identifier (anything else, the end of the file too, is an input error).
    // Reads "true"/"false" into value (another identifier leaves it and answers false).
    static bool ReadBool(InFile* file, bool& value);
    static int32_t ReadOrientation(InFile* file);  // "vertical" 1, else 0
    static int32_t ReadAlign(InFile* file);  // "right" 2, "center" 1, else 0
    // The next word of a block: false at "END", and at the end of the file where the block is the
    // file's own (a container file); inside a component's block (opened by Create) the end of the
    // file is an input error naming the line the block began on. A number, a string or a symbol there
    // is the input error "Not an identifier" (the readers skip identifiers they do not know); a
    // character no token begins with is "Invalid keyword".
    static bool NextWord(InFile* file, char* word, size_t capacity);

    // ---- behaviour shared by the kinds -------------------------------------------------------------
    // Hands (code, Name, param) to the page and its screen while the component is shown in a page.
    bool Notify(int32_t code, int32_t param);
    void PlayAnim(float from, float to, int32_t end);
    void PlayAnim(const GcAnim& anim) { PlayAnim(anim.From, anim.To, anim.End); }
    // Runs the animation between two frames keeping its end behaviour; 1 rising, 2 falling, 0 without
    // an animation.
    int32_t PlayFrames(float from, float to);
    bool IsClipped() const;
    // The colour times MulColor plus AddColor, at 0.6 while disabled.
    ColorF TransformColor(float r, float g, float b, float a) const;
    ColorF TransformColor(const ColorF& c) const { return TransformColor(c.r, c.g, c.b, c.a); }
    float ScaleX() const;
    float ScaleY() const;

    // ---- drawing ----------------------------------------------------------------------------------
    // Reserves count vertices of a batch in the desktop's buffer; none when the batch table or the
    // buffer is full (the primitive is left out for the frame).
    ScreenVertex* AddBatch(int32_t count, int32_t primitive, DTexture* texture, bool linear, int32_t blend);
    void RenderBatches(const GcViewport* viewport);

    // The primitive emitters: positions in GUI units (turned into device pixels), corner order
    // left-top, right-top, left-bottom, right-bottom.
    void EmitThickLine(float x1, float y1, float x2, float y2, const ColorF& colour);
    void EmitPolyline(float originX, float originY, const float* points, int32_t count, const ColorF& colour);
    void EmitTexturedBand(float x1, float y1, float x2, float y2, float halfWidth, DTexture* texture,
                          const ColorF& colour);
    void EmitTexturedQuad(DTexture* texture, const float xs[4], const float ys[4], const ColorF& colour, int32_t blend,
                          bool mirror, bool linear);
    void EmitTexturedRect(DTexture* texture, float left, float top, float right, float bottom, const ColorF& colour,
                          int32_t blend, bool mirror, bool linear);
    void EmitStripedRect(DTexture* texture, float left, float top, float right, float bottom, bool fine,
                         const ColorF& colour, int32_t blend);
    void EmitTriangle(float x1, float y1, float x2, float y2, float x3, float y3, const ColorF& c1, const ColorF& c2,
                      const ColorF& c3);
    void EmitHLine(float x, float y, float length, const ColorF& c1, const ColorF& c2);
    void EmitVLine(float x, float y, float length, const ColorF& c1, const ColorF& c2);
    void EmitRect(float left, float top, float right, float bottom, const ColorF& colour, DTexture* texture,
                  int32_t blend);
    void EmitGradientRect(float left, float top, float right, float bottom, const ColorF& c1, const ColorF& c2,
                          const ColorF& c3, const ColorF& c4);
    void EmitFrame(float left, float top, float right, float bottom, const ColorF& colour);
    // A grid of more than MaxGridLines columns or rows draws nothing (its vertex count would pass the
    // batch's 16 bits).
    static constexpr int32_t MaxGridLines = 4000;
    void EmitGrid(float x, float y, float offsetX, float offsetY, float width, float height, int32_t columns,
                  int32_t rows, const ColorF& colour);
    void EmitCircle(float cx, float cy, int32_t radius, const ColorF& colour);
    void EmitFadeRect(float left, float top, float right, float bottom, const ColorF& colour, bool vertical);
    void EmitCutFrame(float left, float top, float right, float bottom, float cut, int32_t style, const ColorF& colour);
    void EmitCutShape(float left, float top, float right, float bottom, float cut, int32_t style, const ColorF& colour,
                      DTexture* texture, bool tiled, int32_t blend);
    void EmitHexagon(float x, float y, float radius, DTexture* texture, uint32_t colourWord);
    void EmitPixelRect(DTexture* texture, float left, float top, float right, float bottom, const ColorF& colour,
                       int32_t blend);

    // ---- state ------------------------------------------------------------------------------------
    bool Shown = false;
    bool Enabled = false;
    bool Picked = false;
    bool DrawPending = false;
    bool Dirty = false;
    bool AnimChanged = false;
    bool HidePending = false;
    bool ShowPending = false;
    GcDesktop* Desktop = nullptr;
    GcPage* Page = nullptr;
    std::unique_ptr<GcBatch[]> Batches;
    int32_t BatchCapacity = 0;
    char Name[NameSize] = {};

    // The header.
    float X = 0.0f, Y = 0.0f;
    int32_t Width = 0, Height = 0;
    float Rect[4] = {};  // left, top, right, bottom
    float CornerX[4] = {}, CornerY[4] = {};  // laid out, GUI units of the virtual screen
    bool MsgTransp = false;
    bool OwnViewPort = false;
    GcViewport ViewPort;  // X, Y device pixels
    bool StopFlags[8] = {};  // [1] wheel, [2] left down, [3] left up, [4] right down, [5] right up, [6] keys, [7] move
    float Z = 0.0f;
    float Pivot[2] = {};
    int32_t KeyCount = 0;
    GcKeyFrame Keys[MaxKeys];
    GcAnim PickAnim, UnPickAnim, ShowAnim;
    float StartFrame = 0.0f;

    int32_t TypeCode = GcTypeNone;
    uint32_t OwnerData = 0;  // the owning screen's, never read by the GUI
    GcHandler OnPick = nullptr, OnUnpick = nullptr, OnClick = nullptr, OnRightClick = nullptr, OnDoubleClick = nullptr,
              OnRelease = nullptr, OnRightRelease = nullptr;
    GcComponent* Parent = nullptr;
    std::unique_ptr<ValueRamp> FrameRamp;
    std::unique_ptr<GcKeyTracks> Tracks;
    float Frame = 0.0f;
    float LastFrame = 0.0f;
    float DelayTimer = 0.0f, Delay = 0.0f;
    ColorF MulColor{1, 1, 1, 1};
    ColorF AddColor{0, 0, 0, 0};
    const GcKeyFrame* CurrentKey = nullptr;
    int32_t BatchCount = 0;

private:
    void EmitCutOutline(float left, float top, float right, float bottom, float cut, int32_t style, float* xs,
                        float* ys, int32_t& count) const;
};

// (length (sin d + cos d), length (cos d - sin d)) for d in degrees: the corner of a square turned by d.
void RotateDiagonal(float out[2], float length, float degrees);

// A name cut to the 63 characters a component keeps.
void CopyComponentName(char (&to)[GcComponent::NameSize], const char* from);
