#pragma once
// The base of the game-state objects: the object that decides what the game shows and runs between
// start-up and shutdown. The game object updates and renders its current game state every frame.
#include <cstdint>

class DSpace;
class TextPrinter;
class WaveIO;

class GState {
public:
    GState() = default;
    // Stops being the game's current game state.
    virtual ~GState();
    GState(const GState&) = delete;
    GState& operator=(const GState&) = delete;

    virtual void Update(float /*dt*/) { }
    virtual void Render3D() { }
    virtual void Render2D() { }
    virtual void RenderSecondView() { }
    // A key pressed (after the screens had it): true when the game state took it.
    virtual bool OnKey(uint32_t /*key*/) { return false; }

    // Takes the game's device, sound output and first text printer and becomes its current game state.
    void Attach();

    DSpace* DS = nullptr;
    WaveIO* Sound = nullptr;
    TextPrinter* Printer = nullptr;
};
