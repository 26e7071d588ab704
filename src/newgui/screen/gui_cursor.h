#pragma once
// Mouse cursors and drag images: a texture drawn with its hot spot at the pointer. GuiCursorTable
// holds the cursors by number (filled by GuiLoadResources).
#include <cstdint>
#include <vector>

class DTexture;

struct GuiCursor {
    DTexture* Texture = nullptr;
    float Width = 0, Height = 0;
    float HotX = 0, HotY = 0;
    uint32_t Colour = 0xFFFFFFFF;
};

class GuiCursorTable {
public:
    // Inserts at the position (clamped to the count; -1 appends) and returns the record's number.
    static int Insert(const GuiCursor& record, int position = -1);
    // Removes up to count records from first on.
    static void Erase(int first, int count);
    static void Shrink();
    static void Clear();
    static int Count();
    // The record of a number, none outside the table.
    static GuiCursor* At(int number);

private:
    static std::vector<GuiCursor>& Records();
};
