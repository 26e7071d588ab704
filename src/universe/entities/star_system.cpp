// Star systems: their block and their place under the universe (see star_system.h).
#include "universe/entities/star_system.h"

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

namespace {
// Roll and IdealCamAngle are held in radians but written in degrees: a Roll of 1.5708 comes out as
// about 90.
constexpr float DegreesPerRadian = 57.295776f;

// A null text gives an empty string, and a longer text is cut without an error: with size 50, a
// text of 60 characters keeps its first 50.
std::string Bounded(const char* text, size_t size)
{
    std::string s = text ? text : "";
    if (s.size() > size)
        s.resize(size);
    return s;
}
}  // namespace

bool USystem::InitKind()
{
    UEntity::InitKind();
    Kind = KindSystem;
    // The parent is set before the block is read, since ReadObjectFile hands the system back
    // without attaching it.
    SetParent(TheUniverse, 0);
    IdealCamPos = {0, 2, -4};
    IdealCamAngle = 0.0f;
    return true;
}

bool USystem::Prepare()
{
    if (!UEntity::Prepare())
        return false;
    // A missing FogHiding line and a written 0 look the same here, so both take the density.
    if (FogHiding == 0.0f)
        FogHiding = FogDensity;
    return true;
}

bool USystem::HasCelestials() { return FindDescendantByKindCode(KindCelestial) != nullptr; }

// The base class tries the keyword first.
bool USystem::Read(InFile& file, const char* k)
{
    if (UEntity::Read(file, k))
        return true;
    char text[TokenBufferSize];
    if (KeyIs(k, "FileName")) {
        FileName = Bounded(file.ReadString(text, sizeof text), SystemFileNameSize);
    } else if (KeyIs(k, "CatalogID")) {
        CatalogID = Bounded(file.ReadString(text, sizeof text), CatalogIdSize);
    } else if (KeyIs(k, "Position")) {
        file.ReadVector(&Position.x, false, false);
    } else if (KeyIs(k, "Roll")) {
        Roll = file.ReadAngle();
    } else if (KeyIs(k, "Background")) {
        for (float& v : Background)
            v = file.ReadFloat();
    } else if (KeyIs(k, "NumStars")) {
        NumStars = uint32_t(file.ReadInt());
    } else if (KeyIs(k, "FogColor")) {
        // Three components are read; the fourth element of FogColor keeps its 0.
        ReadColorFloats(file, FogColor, 3);
    } else if (KeyIs(k, "FogDensity")) {
        // The file holds percent and the field a fraction, so 25 becomes 0.25 and Write multiplies
        // by 100 again.
        FogDensity = ReadPercent(file);
    } else if (KeyIs(k, "FogHiding")) {
        FogHiding = ReadPercent(file);
    } else if (KeyIs(k, "IdealCamPos")) {
        // The angle follows the three coordinates on the same entry, so it must be read after
        // them.
        file.ReadVector(&IdealCamPos.x, false, false);
        IdealCamAngle = file.ReadAngle();
    } else if (KeyIs(k, "VisibleOnStarmap")) {
        // The keyword has no value: its presence alone sets the flag.
        VisibleOnStarmap = 1;
    } else if (KeyIs(k, "Closed")) {
        Closed = 1;
    } else {
        // False makes ReadTree try the keyword as a child section, and report an input error if it
        // is none.
        return false;
    }
    return true;
}

bool USystem::Write(OutFile& out, int32_t indent)
{
    UEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    out.Printf("%sFileName \"%s\"\n", in, FileName.c_str());
    out.Printf("%sCatalogID \"%s\"\n", in, CatalogID.c_str());
    out.Printf("%sPosition %G %G %G\n", in, double(Position.x), double(Position.y), double(Position.z));
    out.Printf("%sRoll %G\n", in, double(Roll * DegreesPerRadian));
    out.Printf("%sBackground", in);
    for (int i = 0; i < 8; ++i)
        out.Printf(i == 4 ? "  %G" : " %G", double(Background[i]));
    out.Printf("\n%sNumStars %u\n", in, NumStars);
    // At density 0 all three fog lines are left out.
    if (FogDensity > 0.0f) {
        out.Printf("%sFogColor %G %G %G\n", in, double(FogColor[0]), double(FogColor[1]), double(FogColor[2]));
        out.Printf("%sFogDensity %G\n", in, double(FogDensity * 100.0f));
        out.Printf("%sFogHiding %G\n", in, double(FogHiding * 100.0f));
    }
    out.Printf("%sIdealCamPos %G %G %G  %G\n", in, double(IdealCamPos.x), double(IdealCamPos.y), double(IdealCamPos.z),
               double(IdealCamAngle * DegreesPerRadian));
    if (VisibleOnStarmap)
        out.Printf("%sVisibleOnStarmap\n", in);
    if (Closed)
        out.Printf("%sClosed\n", in);
    return true;
}
