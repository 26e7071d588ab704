/*
 * Prints text once into a texture of its own by way of one render target shared among
 * inscriptions. The calls go Create, InitPrinter, text into Printer, then Render, which draws to
 * the shared target, copies the result over and uses up the printer. Shared and Live are
 * file-wide: Live counts the inscriptions created and not yet destroyed, and the Destroy that
 * brings it to zero deletes the target.
 */
#include "engine/ship/inscription_texture.h"

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/ds_resource.h"
#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "gui/inscription_printer.h"
#include "platform/gfx/gfx_image.h"

namespace {

// The render target every inscription prints into. It holds default-pool memory, so it gives the
// surface up before a device reset; the next InitPrinter makes it again.
class SharedInscriptionTarget : public DSResource {
public:
    ~SharedInscriptionTarget() override { ReleaseResource(); }
    void ReleaseResource() override
    {
        if (Surface)
            Surface->Release();
        Surface = nullptr;
    }
    gfx::Surface* Surface = nullptr;
};

SharedInscriptionTarget* Shared = nullptr;
int32_t Live = 0;

}  // namespace

gfx::Surface* InscriptionTexture::SharedTarget() { return Shared ? Shared->Surface : nullptr; }

int32_t InscriptionTexture::LiveCount() { return Live; }

InscriptionTexture::~InscriptionTexture() { Destroy(); }

bool InscriptionTexture::Create(DSpace* ds, int32_t width, int32_t height)
{
    DS = ds;
    if (!ds || Texture)
        return false;
    Texture = DTexture::CreateBlank(ds, width, height, TexFormatByName("A8R8G8B8"), gfx::Pool::Default, 0, true);
    if (!Texture)
        return false;
    Counted = true;
    ++Live;
    return true;
}

bool InscriptionTexture::InitPrinter(const char* font, uint32_t background)
{
    if (!DS || !Texture)
        return false;
    // The target takes size and format from the inscription that first needs it and is then reused
    // as it is, so inscriptions should agree in both.
    if (!Shared)
        Shared = new SharedInscriptionTarget;
    // A device that refuses the shared target leaves the inscriptions out (the caller goes on without
    // its texture) instead of ending the program: the next inscription asks again.
    if (!Shared->Surface && (result::Failed(DS->CreateRenderTarget(uint32_t(Texture->Width), uint32_t(Texture->Height),
                                                                   TexDeviceFormat(DS, Texture->PixelFormat),
                                                                   gfx::MultiSample::None, false, &Shared->Surface)) ||
                             !Shared->Surface)) {
        Shared->Surface = nullptr;
        LogPrint("The inscriptions' render target of %d x %d cannot be made: names are not printed", Texture->Width,
                 Texture->Height);
        return false;
    }
    // Replaces a printer whose text was never rendered; that text is lost.
    delete Printer;
    Printer = new InscriptionPrinter;
    if (!Printer->Init(DS) || !Printer->AddFont(font)) {
        delete Printer;
        Printer = nullptr;
        return false;
    }
    Printer->ScaleX = Printer->ScaleY = 1.0f;
    Background = background;
    return true;
}

// Works once per InitPrinter, as it deletes the printer. True says the printer was used up, even
// when the target was gone and nothing was drawn.
bool InscriptionTexture::Render()
{
    if (!Printer)
        return false;
    gfx::Device* device = DS->Device;
    // Opens a scene only when none is running, and closes only that one.
    const bool ownScene = !DS->InScene;
    if (ownScene)
        DXCHECK(device->BeginScene());
    gfx::Surface* target = Shared ? Shared->Surface : nullptr;
    if (target) {
        DXCHECK(device->SetRenderTarget(0, target));
        // The depth buffer is detached so that it need not match the target's size. Afterwards the
        // back buffer is bound, not whatever target was set before.
        device->SetDepthStencilSurface(nullptr);
        device->Clear(0, nullptr, gfx::ClearFlags::Target, Background, 1.0f, 0);
        Printer->Render();
        DXCHECK(device->SetRenderTarget(0, DS->BackBuffer));
        device->SetDepthStencilSurface(DS->ZBuffer);
    }
    if (ownScene)
        DXCHECK(device->EndScene());
    delete Printer;
    Printer = nullptr;
    if (target && Texture->Texture) {
        gfx::Surface* level = nullptr;
        DXCHECK(Texture->Texture->GetSurfaceLevel(0, &level));
        DXCHECK(gfx::LoadSurfaceFromSurface(level, nullptr, target, nullptr, gfx::ImageFilter::None));
        // GetSurfaceLevel took a reference, which is given back here; the lower mip levels are
        // then rebuilt from level 0.
        level->Release();
        DXCHECK(gfx::FilterTexture(Texture->Texture, 0));
    }
    return true;
}

void InscriptionTexture::ReleaseResource()
{
    if (Texture && Texture->Texture) {
        Texture->Texture->Release();
        Texture->Texture = nullptr;
    }
}

// Makes the device texture again without its text, which returns only through InitPrinter and
// Render.
void InscriptionTexture::CreateResource()
{
    if (Texture && !Texture->Texture && !Texture->CreateDeviceTexture(gfx::Pool::Default, 0))
        Texture->Texture = nullptr;  // nothing to print into until the next reset
}

void InscriptionTexture::Destroy()
{
    // Render comes first because it needs Texture and is what frees a pending printer.
    Render();
    if (Texture) {
        Texture->Destroy();
        delete Texture;
        Texture = nullptr;
    }
    // Counted lets Destroy run twice, by hand and from the destructor, without lowering Live
    // twice.
    if (Counted && --Live == 0) {
        delete Shared;
        Shared = nullptr;
    }
    Counted = false;
}
