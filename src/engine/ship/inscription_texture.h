#pragma once
// InscriptionTexture: a texture with printed text, such as a ship's name on the mesh part
// "__inscription__" (256 x 64 pixels, font "fonts\earth"). The text is queued on an
// InscriptionPrinter, printed into one render-target surface that all inscriptions share, copied
// into level 0 of the texture and filtered down its mip chain.
//
// Use: Create, InitPrinter, queue the text on Printer, then Render (or Destroy, which renders what is
// pending first). A new text needs InitPrinter again. The texture lives in the default pool: a device
// reset releases its device texture and makes it again, blank, so its contents are lost until the
// owner prints again (the DTexture object itself stays, so meshes that show it keep their pointer).
#include <cstdint>

#include "basic/device/ds_resource.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class DTexture;
class InscriptionPrinter;

class InscriptionTexture : public DSResource {
public:
    InscriptionTexture() = default;
    // Destroys the texture (Destroy).
    ~InscriptionTexture() override;
    InscriptionTexture(const InscriptionTexture&) = delete;
    InscriptionTexture& operator=(const InscriptionTexture&) = delete;

    // A blank A8R8G8B8 texture of the size with a full mip chain in the default pool; false when it
    // cannot be made.
    bool Create(DSpace* ds, int32_t width, int32_t height);
    // Makes the shared target when it does not exist yet (with this texture's size and format; a
    // failure is fatal), a printer for the device with scale 1 (coordinates are texture pixels) and
    // the font, and keeps the background colour. False when the printer cannot start or the font
    // cannot be loaded (no printer is then pending).
    bool InitPrinter(const char* font, uint32_t background);
    // Prints the pending text into the texture: inside a scene (one of its own when the device is
    // not in one), into the shared target cleared to the background; the target is copied into the
    // texture, whose mip chain is then filtered, and the printer is deleted. False, changing
    // nothing, when no printer is pending.
    bool Render();
    // Renders what is pending, then frees the texture.
    void Destroy();

    // Device reset: the device texture goes before it and comes back blank after it.
    void ReleaseResource() override;
    void CreateResource() override;

    DSpace* DS = nullptr;
    DTexture* Texture = nullptr;
    InscriptionPrinter* Printer = nullptr;
    uint32_t Background = 0;

    // The shared render-target surface (none until the first InitPrinter; released at a device reset
    // and when the last inscription is destroyed, made again by the next InitPrinter).
    static gfx::Surface* SharedTarget();
    // The number of inscription textures that exist (created and not destroyed).
    static int32_t LiveCount();

private:
    bool Counted = false;
};
