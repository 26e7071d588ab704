// The rule records' sections (see rule_records.h).
#include "universe/definitions/rule_records.h"

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"

// Fills four rule records from the keyword sections of the definition files. Each Read hands
// ReadKeywords its own section keyword and a callback that gets one keyword at a time and returns
// whether it took it. The callback first tries a table of plain float fields; only a keyword the
// table does not hold goes on to the chain of flags, arrays and indexed values. The callbacks
// write straight into the record, so a keyword given twice overwrites the earlier value.
// ManeuverDef also corrects one value once its section has ended.
void EnergySystemDef::Read(InFile& file)
{
    ReadKeywords(file, "ENERGYSYSTEM", [&](const char* k) {
        // Each row ties a keyword to the member it fills and to the factor for its value. A match
        // has already consumed the value from the file, so the callback must return at once. A new
        // plain float needs a row here and a member in the record; it needs no branch below.
        if (ReadFloatField(file, k,
                           {{"Period", &Period, Plain},
                            {"CollapseLimit", &CollapseLimit, Percent},
                            {"CrisisDecay", &CrisisDecay, Percent},
                            {"MaxSpeedFactor", &MaxSpeedFactor, Percent},
                            {"ShieldLimit", &ShieldLimit, Percent},
                            {"ShieldCollapse", &ShieldCollapse, Percent},
                            {"ShieldBuild", &ShieldBuild, Percent},
                            {"MinHullDamageLimit", &MinHullDamageLimit, Percent},
                            {"RadiationSuppReq", &RadiationSuppReq, 100.0f},
                            {"RadiationDamage", &RadiationDamage, 100.0f},
                            {"SupportLowReactivateLimit", &SupportLowReactivateLimit, Plain},
                            {"IonizingDestroyFactor", &IonizingDestroyFactor, Percent},
                            {"IonizingHPDamage", &IonizingHPDamage, Plain},
                            {"RepairDisabPeriod", &RepairDisabPeriod, Plain},
                            {"RepairDisabTime", &RepairDisabTime, Plain},
                            {"DevRepairDisabTime", &DevRepairDisabTime, Plain},
                            {"DevDisableLimit", &DevDisableLimit, Percent},
                            {"DevReactivateLimit", &DevReactivateLimit, Percent},
                            {"TargetProtect", &TargetProtect, Percent}}))
            return true;
        // The component number comes before the value, so it has to be read first. The range 1..3
        // keeps the index inside the four elements; element 0 is never written here.
        if (KeyIs(k, "ShieldFactor")) {
            const int32_t component = ReadRanged(file, 1, 3, "Invalid shield component");
            ShieldFactor[component] = ReadPercent(file);
        } else if (KeyIs(k, "AreaRndAmount")) {
            // Both numbers must follow the keyword, in this order, since no default is put in for
            // a second one.
            AreaRndAmount[0] = file.ReadInt();
            AreaRndAmount[1] = file.ReadInt();
        } else if (KeyIs(k, "RepairDisabDam")) {
            // Levels 1..4 index the array directly, which is why it has five elements and element
            // 0 stays unused.
            const int32_t level = ReadRanged(file, 1, 4, "Invalid crew level");
            RepairDisabDam[level] = ReadPercent(file);
        } else if (KeyIs(k, "EngineerResourcePoints")) {
            // All three values follow the keyword without an index. Unlike the arrays above, these
            // start at element 0: the value for difficulty level 1 is in [0] and that for level 3
            // in [2], so a reader must subtract 1 from the level.
            for (int32_t& points : EngineerResourcePoints)
                points = file.ReadInt();
        } else if (KeyIs(k, "ResourcePointRepair")) {
            // Stored the same way as the engineer points, with level 1 in element 0.
            for (float& repair : ResourcePointRepair)
                repair = file.ReadFloat();
        } else {
            // Returning false tells ReadKeywords that no branch knew the keyword; nothing may have
            // been read from the file on this path.
            return false;
        }
        return true;
    });
}

void ScanningDef::Read(InFile& file)
{
    ReadKeywords(file, "SCANNING", [&](const char* k) {
        if (ReadFloatField(file, k,
                           {{"Period", &Period, Plain},
                            {"DetectBase", &DetectBase, Percent},
                            {"DetectRange", &DetectRange, Plain},
                            {"DetectLimit", &DetectLimit, Percent},
                            {"UndetectLimit", &UndetectLimit, Percent},
                            {"UndetectDelta", &UndetectDelta, Percent},
                            {"IdentBase", &IdentBase, Percent},
                            {"IdentMystery", &IdentMystery, Plain},
                            {"IdentTime", &IdentTime, Plain},
                            {"ScanBase", &ScanBase, Percent},
                            {"ScanRange", &ScanRange, Plain},
                            {"ScanUnknown", &ScanUnknown, Percent},
                            {"ScanIdentified", &ScanIdentified, Percent},
                            {"ScanActive", &ScanActive, Percent},
                            {"ScanAgain", &ScanAgain, Percent},
                            {"ScanTechScanning", &ScanTechScanning, Percent},
                            {"DetectBlind", &DetectBlind, Plain},
                            {"IdentBlind", &IdentBlind, Plain},
                            {"ScanBlind", &ScanBlind, Plain},
                            {"BlindDecay", &BlindDecay, Plain},
                            {"EntrenchMinRad", &EntrenchMinRad, Plain},
                            {"EntrenchRange", &EntrenchRange, Percent},
                            {"SurpriseTime", &SurpriseTime, Plain},
                            {"SurpriseBonus", &SurpriseBonus, Percent},
                            {"SurpriseDamage", &SurpriseDamage, Percent},
                            {"TechScanShielded", &TechScanShielded, Percent},
                            {"TechScanAttacking", &TechScanAttacking, Percent},
                            {"TechScanAttacked", &TechScanAttacked, Percent},
                            {"TechScanTargetAttacked", &TechScanTargetAttacked, Percent},
                            {"TechScanECM", &TechScanECM, Percent}}))
            return true;
        // The three flags take no value: the keyword alone sets them, and no keyword sets them
        // back to 0.
        if (KeyIs(k, "FullControl"))
            FullControl = 1;
        else if (KeyIs(k, "NoScan"))
            NoScan = 1;
        else if (KeyIs(k, "ScanOff"))
            ScanOff = 1;
        else if (KeyIs(k, "ProbePeriod")) {
            // One keyword carries both periods, and their order in the file decides which element
            // each one fills.
            ProbePeriod[0] = file.ReadFloat();
            ProbePeriod[1] = file.ReadFloat();
        } else
            return false;
        return true;
    });
}

void CrewDef::Read(InFile& file)
{
    ReadKeywords(file, "CREW", [&](const char* k) {
        if (ReadFloatField(file, k,
                           {{"SkillBonus", &SkillBonus, Percent},
                            {"CommandoBattlePeriod", &CommandoBattlePeriod, Plain},
                            {"CommandoDamage", &CommandoDamage, Plain},
                            {"CommandoScanPeriod", &CommandoScanPeriod, Plain}}))
            return true;
        if (KeyIs(k, "EvacDamageLimit")) {
            const int32_t level = ReadRanged(file, 1, 4, "Invalid crew level");
            EvacDamageLimit[level] = ReadPercent(file);
        } else if (KeyIs(k, "XPCategories")) {
            // The skill picks a row and the next five integers fill it. For skill 2 they go to
            // XPCategories[2][0] up to [2][4], so the row counts from 1 but the thresholds count
            // from 0.
            const int32_t skill = ReadRanged(file, 1, 3, "Invalid skill");
            for (int32_t& threshold : XPCategories[skill])
                threshold = file.ReadInt();
        } else if (KeyIs(k, "CrewLevelXPReq")) {
            // The level is read ahead of its requirement and is used unchanged as the index.
            const int32_t level = ReadRanged(file, 1, 4, "Invalid crew level");
            CrewLevelXPReq[level] = file.ReadInt();
        } else {
            return false;
        }
        return true;
    });
}

void ManeuverDef::Read(InFile& file)
{
    ReadKeywords(file, "MANEUVER", [&](const char* k) {
        if (ReadFloatField(file, k,
                           {{"EngineEnergy", &EngineEnergy, Percent},
                            {"FormDecayRad", &FormDecayRad, Plain},
                            {"FormIntensity", &FormIntensity, Percent}}))
            return true;
        // Name is bounded by the size of the member, and Fleet is a flag without a value.
        if (KeyIs(k, "Name"))
            file.ReadString(Name, sizeof Name);
        else if (KeyIs(k, "Fleet"))
            Fleet = 1;
        else if (KeyIs(k, "FormShape"))
            FormShape = file.ReadInt();
        else if (KeyIs(k, "FormType"))
            FormType = file.ReadInt();
        else
            return false;
        return true;
    });
    // Done after the section, not in the callback, so that it also covers a maneuver without the
    // keyword: the default 0 becomes 1, as does 0.5, while 3 stays 3.
    if (FormDecayRad < 1.0f)
        FormDecayRad = 1.0f;
}
