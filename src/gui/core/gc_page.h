#pragma once
// GcPage: one screenful of old-GUI components loaded from "<name>.gui". It keeps its components in Z
// order (highest first: offered input first, drawn last), updates and draws them with its own
// colours, routes the desktop's input to them and hands their notifications to its screen. A shown
// page is registered with the desktop.
//
// Page file (read by the tokenizer): X, Y (floats), Width, Height (ints), then component blocks until
// the end of the file, each a keyword (the kind), a quoted name, X, Y, Width, Height, the kind's and
// the common keywords, and "END".
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/math/color.h"

class GcComponent;
class GcDesktop;
class GcScreenLink;
class InFile;
class PtrList;

class GcPage {
public:
    static constexpr int NameSize = 128;

    explicit GcPage(GcDesktop* desktop);
    // The desktop forgets a shown page; every component is destroyed.
    virtual ~GcPage();
    GcPage(const GcPage&) = delete;
    GcPage& operator=(const GcPage&) = delete;

    // Loads "<name>.gui" through the pack chain; none when the file does not exist. Errors in the
    // file are input errors naming the file and line.
    static GcPage* Load(GcDesktop* desktop, const char* name, GcScreenLink* screen);

    virtual bool Update(float dt);
    virtual bool Draw();
    // x, y: the mouse in GUI units as the desktop keeps it; true when a component handled the message.
    virtual bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param);
    virtual void Show();
    virtual void Hide();
    virtual void Enable();
    virtual void Disable();
    virtual void SetMulColor(const ColorF& colour);
    virtual void SetAddColor(const ColorF& colour);
    virtual void Move(float dx, float dy);
    virtual void RefreshAll();
    virtual bool Notify(int32_t code, const char* name, int32_t param);

    void Setup(const char* name, float x, float y, int32_t width, int32_t height, GcScreenLink* screen);
    // Reads component blocks to the end of the file, then runs every component's AfterLoad.
    bool ReadComponents(InFile* file);
    void ShowAll();
    GcComponent* Find(const char* name) const;
    // Also inside windows' client containers and containers, depth first.
    GcComponent* FindDeep(const char* name) const;
    void Add(GcComponent* component);
    void Remove(GcComponent* component);
    void CollectAll(PtrList& list) const;
    // The next component of the same type after the given one in CollectAll order, wrapping round;
    // none when there is no other.
    GcComponent* FindNextOfType(GcComponent* component) const;
    // Orders the components by descending Z (equal Z keep their order).
    void SortByZ();

    GcDesktop* Desktop = nullptr;
    float X = 0.0f, Y = 0.0f;
    int32_t Width = 0, Height = 0;
    char Name[NameSize] = {};
    GcScreenLink* Screen = nullptr;
    bool Shown = false;
    bool Enabled = false;
    bool MouseInside = false;
    bool WasInside = false;
    ColorF MulColor{1, 1, 1, 1};
    ColorF AddColor{0, 0, 0, 0};
    std::vector<GcComponent*> Components;  // owned
    // Raised whenever a component joins or leaves the list.
    uint64_t ComponentChanges = 0;

private:
    // Moves the keyboard focus to the next writable edit box (Tab on a screen that asks for it).
    void MoveFocus();
    // Adds the components of the list and those inside them to the index, in FindDeep's order.
    static void IndexNames(const std::vector<GcComponent*>& list, std::unordered_map<std::string, GcComponent*>& index);

    // While the components finish loading: the first component of each name, as FindDeep finds it.
    const std::unordered_map<std::string, GcComponent*>* LoadIndex = nullptr;
};
