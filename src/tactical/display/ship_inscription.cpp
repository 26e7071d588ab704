// The ship's name inscription: a 256 x 64 texture with the ship's name in capitals and its class's
// serial line under it, for the mesh stages whose texture is "__inscription__". It is made by the
// set-up and again after a device reset.
#include <strings.h>

#include <string>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "engine/fx/engine_fx.h"
#include "engine/ship/inscription_texture.h"
#include "gui/inscription_printer.h"
#include "script/text/text_table.h"
#include "tactical/display/overlay_drawing.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"

namespace {

constexpr const char* InscriptionSlot = "__inscription__";
constexpr int32_t InscriptionWidth = 256;
constexpr int32_t InscriptionHeight = 64;
// Each line has room for this many characters.
constexpr size_t LineRoom = 103;
// The plate the text is printed on: a light hull grey.
constexpr uint32_t PlateColour = 0xFFC8CCD0u;

void PrintLine(InscriptionPrinter& p, const std::string& text, float x, float y, float size, float width)
{
    p.PenX = x;
    p.PenY = y;
    p.Size = size;
    p.WidthFactor = width;
    p.Print(text.c_str());
}

// Whether a stage of the mesh shows the inscription slot already: a mesh that ships share is prepared
// once (preparing it again would dim the slot's shine each time).
bool InscriptionSlotPrepared(const DMesh& mesh)
{
    for (const DMeshObject* o = mesh.Objects.First; o; o = o->Next)
        for (const DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (const DMeshStage* s = p->Stages.First; s; s = s->Next)
                if (s->Texture && strcasecmp(s->Texture->Name, InscriptionSlot) == 0 && s->TextureSlot == 0)
                    return true;
    return false;
}

}  // namespace

bool TShip::CreateInscription()
{
    ReleaseInscription();
    if (!Mesh)
        return true;
    const EngineFx* owner = Scene ? Scene->Owner : nullptr;
    if (!owner || !owner->Inscriptions) {
        Mesh->RemoveTexture(InscriptionSlot);
        return true;
    }
    if (!InscriptionSlotPrepared(*Mesh) && !Mesh->SetTextureParam(InscriptionSlot, 0, 0.4f))
        return true;
    auto* texture = new InscriptionTexture();
    if (!texture->Create(DS, InscriptionWidth, InscriptionHeight) ||
        !texture->InitPrinter("fonts\\earth", PlateColour)) {
        LogPrint("Ship \"%s\": its name inscription cannot be made\n", Name());
        delete texture;
        return false;
    }
    InscriptionPrinter& p = *texture->Printer;
    p.Id = 3354;
    p.Font = 0;
    const float ink[4] = {0.0f, 0.05f, 0.1f, 1.0f};
    for (int i = 0; i < 4; ++i)
        p.Color[i] = ink[i];
    std::string name = UShipPtr ? TextTable.Find(UShipPtr->EntityName.Key.c_str()) : "";
    if (name.size() > LineRoom)
        name.resize(LineRoom);
    StrUpper(name.data());
    PrintLine(p, name, 3.0f, -8.0f, 47.0f, 0.7f);
    const UShipClass* cls = Class();
    const uint32_t serial = ShipSerialNumber(UShipPtr ? UShipPtr->Name() : "") % 1000;
    PrintLine(p, FormatSerialLine(cls ? cls->Serial : "", serial, LineRoom), 3.0f, 30.0f, 34.0f, 0.8f);
    Inscription = texture;
    return texture->Render();
}

void TShip::ReleaseInscription()
{
    if (Mesh && Inscription && Mesh->TextureSlots[0] == Inscription->Texture)
        Mesh->TextureSlots[0] = nullptr;
    delete Inscription;
    Inscription = nullptr;
}
