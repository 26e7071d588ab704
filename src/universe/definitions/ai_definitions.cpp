// The AI definition sections (see ai_definitions.h).
#include "universe/definitions/ai_definitions.h"

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/race.h"

// Tries the table of single floats first, then the flags, integers and lists. Percent fields are
// scaled by 0.01 on reading: "HullLow 25" stores 0.25, while "SPPeriod 25" stores 25.
void AISystem::Read(InFile& file)
{
    ReadKeywords(file, "AISYSTEM", [&](const char* k) {
        if (ReadFloatField(file, k,
                           {{"SPPeriod", &SPPeriod, Plain},
                            {"TPPeriod", &TPPeriod, Plain},
                            {"COPeriod", &COPeriod, Plain},
                            {"HullLow", &HullLow, Percent},
                            {"ReconStatus", &ReconStatus, Percent},
                            {"MoveToIntensity", &MoveToIntensity, Percent},
                            {"AwayFromIntensity", &AwayFromIntensity, Percent},
                            {"DangerPeriod", &DangerPeriod, Plain},
                            {"DangerAttack", &DangerAttack, Percent},
                            {"DangerMultiAtt", &DangerMultiAtt, Percent},
                            {"DangerClosing", &DangerClosing, Percent},
                            {"DangerFaster", &DangerFaster, Percent},
                            {"FormationTargetModifier", &FormationTargetModifier, Percent},
                            {"ShotByModifer", &ShotByModifer, Percent},
                            {"ShieldOnDistance", &ShieldOnDistance, Plain},
                            {"ShieldHoldTime", &ShieldHoldTime, Plain},
                            {"EngineHoldTime", &EngineHoldTime, Plain},
                            {"MissileHPLimit", &MissileHPLimit, Percent},
                            {"MissileGainLimit", &MissileGainLimit, Percent},
                            {"MissileLossLimit", &MissileLossLimit, Percent},
                            {"BomberStayLimit", &BomberStayLimit, Plain},
                            {"BomberHPLimit", &BomberHPLimit, Percent},
                            {"BomberGainLimit", &BomberGainLimit, Percent}}))
            return true;
        // Reads exactly count numbers, with no separator or end mark expected here, so the count
        // must match the length of the array.
        auto readAll = [&](float* values, int count, bool percent) {
            for (int i = 0; i < count; ++i)
                values[i] = percent ? ReadPercent(file) : file.ReadFloat();
        };
        if (KeyIs(k, "Inactive")) {
            // A bare keyword without a value; nothing in this section sets the flag back to 0, so
            // a later section cannot undo it.
            Inactive = 1;
        } else if (KeyIs(k, "MaxSimMotions")) {
            MaxSimMotions = file.ReadInt();
        } else if (KeyIs(k, "HullHPLimits")) {
            readAll(HullHPLimits, 2, true);
        } else if (KeyIs(k, "HullHPDangers")) {
            readAll(HullHPDangers, 2, true);
        } else if (KeyIs(k, "DevLossLimits")) {
            // The one list here that is not in percent: "2 4" stays 2 and 4, whereas the same
            // numbers after DevLossDangers become 0.02 and 0.04.
            readAll(DevLossLimits, 2, false);
        } else if (KeyIs(k, "DevLossDangers")) {
            readAll(DevLossDangers, 2, true);
        } else if (KeyIs(k, "DangerBehav")) {
            readAll(DangerBehav, 3, true);
        } else if (KeyIs(k, "ChanceGainWeight")) {
            ChanceGainWeight = file.ReadInt();
        } else if (KeyIs(k, "ChanceHullWeight")) {
            ChanceHullWeight = file.ReadInt();
        } else if (KeyIs(k, "ChanceShotWeight")) {
            ChanceShotWeight = file.ReadInt();
        } else {
            return false;
        }
        return true;
    });
}

void AIFormationShape::Read(InFile& file)
{
    // A repeated section replaces the shape from its first position. Positions past the new Count
    // keep their old values, so users must stop at Count.
    Count = 0;
    ReadKeywords(file, "FORMATION", [&](const char* k) {
        if (!KeyIs(k, "Position"))
            return false;
        if (Count >= FormationPositionCount)
            file.InputError("Too many formation positions");
        // The check above runs before Count grows, so the index stays within 0..9.
        file.ReadVector(Positions[Count++], false, false);
        return true;
    });
}

void RaceAIDef::Read(InFile& file)
{
    ReadKeywords(file, "RACEAI", [](const char*) { return false; });
}

// Leaves the former race first, so that no race keeps a link to a definition that has moved on. A
// null race just detaches. A definition the new race already had is overwritten, not deleted, so
// callers check race->AI beforehand, as the loader does.
void RaceAIDef::AttachToRace(URace* race)
{
    DetachFromRace();
    Race = race;
    if (race)
        race->AI = this;
}

void RaceAIDef::DetachFromRace()
{
    // The comparison keeps this definition from clearing a link that has since passed to another
    // one.
    if (Race && Race->AI == this)
        Race->AI = nullptr;
    Race = nullptr;
}
