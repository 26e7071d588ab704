#pragma once
// Mission dialogs: the definitions that the universe's definition files hold in their DIALOG sections.
// Each has a name (found without regard to case), a localized text, options that raise script events,
// the speaking NPC and its face distortion, a window layout, an expire event, a fixed play time and
// the next dialog of its chain. All definitions live for the whole run in one global table.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class InFile;

inline constexpr int DialogNameSize = 64;  // names of up to 63 characters
inline constexpr int DialogEventSize = 128;  // expire events of up to 127 characters

struct DialogDef {
    std::string Name;
    uint8_t Flag = 0;
    uint8_t Custom = 0;
    uint8_t NoPlrCtrl = 0;  // the player has no control while it runs
    std::vector<std::pair<std::string, std::string>> Options;  // option text, event name
    float Distort = 0;
    int32_t Npc = -1;
    std::string Text;
    int32_t Layout = 0;
    std::string ExpireEvent;
    float Choosetime = 0;  // seconds; 0 takes the voice's or the text's length
    DialogDef* Link = nullptr;  // the next dialog of its chain
};

class cDialogManager {
public:
    // Reads one definition following the section keyword DIALOG: keywords until "END" or the end of
    // the file. A name already defined is "Duplicate dialog ID"; "link" without a definition read
    // before it is "No previous dialog to link"; any other keyword is "Invalid keyword".
    static void ReadDefinition(InFile& in);
    static DialogDef* FindDialog(const char* name);
    static size_t DefinitionCount();
    // Forgets every definition (a new start-up reads them again).
    static void ClearDefinitions();
};
