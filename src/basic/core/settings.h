#pragma once
// The user's settings, held at run time in one global record (Settings). Start-up loads it once; every
// subsystem reads its fields directly; the screens that change settings save them group by group.
// Stand-in for the original registry key: the settings file (settings_store.h) at
// $ULVAX_SETTINGS, else $XDG_CONFIG_HOME/ulvax/settings.ini, else ~/.config/ulvax/settings.ini.
// A value that is missing, of the wrong type or out of range keeps its default; the next save writes
// a good file.
#include <cstdint>
#include <string>

struct SettingsRecord {
    // Display group (the first eleven values).
    int32_t Display_ForceDX8;
    int32_t Display_Adapter;
    int32_t Display_Width;
    int32_t Display_Height;
    int32_t Display_Mode;  // 0 full screen 16-bit, 1 full screen 32-bit, 2 windowed
    int32_t Display_TripleHead;
    int32_t Display_Preset;
    int32_t Display_MeshQuality;
    int32_t Display_TexQuality;
    uint32_t Display_Flags;
    float Display_Gamma;
    // Sound group.
    uint8_t Sound_Driver[16];  // device identifier; all zero = the default device
    int32_t Sound_Enabled;
    int32_t Sound_WarningsEnabled;
    float Sound_Levels[5];  // volume of the sound groups 0-4, 0..1
    // Multiplayer group.
    int32_t Multiplay_Port;
    int32_t Multiplay_MasterClientPort;
    char Multiplay_MasterServerIP[52];
    int32_t Multiplay_MasterServerPort;
    int32_t Multiplay_HostInternet;
    char Multiplay_HostName[31];
    char Multiplay_HostDescr[201];
    char Multiplay_HostPassword[32];
    int32_t Multiplay_HostMaxPlayers;
    float Multiplay_HostGameRelaunchPeriod;
    int32_t Multiplay_HostEnumMode;  // 0..2
    char Multiplay_PlayerName[32];
    int32_t Multiplay_PlayerFace;
    char Multiplay_Password[32];
    int32_t Multiplay_ChatEnabled;
    int32_t Multiplay_VoiceEnabled;
    char Multiplay_DirectIP[52];
    int32_t Multiplay_DirectPort;
    // The player's secret key, drawn at random when first needed (PlayerKey); all zero = none yet.
    // Never sent: the identifiers a game sends are keyed hashes of it.
    uint8_t Multiplay_PlayerKey[16];
    // Miscellaneous group.
    char Misc_AppFolder[260];
    int32_t Misc_Language;  // text language (selects the code page)
    int32_t Misc_SpeechLanguage;
    char Misc_GameName[104];  // the selected modification's name
    int32_t Misc_DifficultyLevel;
    int32_t Misc_TooltipLevel;
    int32_t Misc_Tutorials;
    int32_t Misc_Subtitles;
    int32_t Misc_CamTurnToSelected;
    char Misc_LastCampaignName[52];

    // Fills the record: the defaults, then every value found in the settings file. False when the
    // file does not exist or cannot be read (the defaults stay). When Multiplay_PlayerName is empty it
    // becomes "PLAYER-" and a short identifier of this user and machine.
    bool Load();
    // Writes the chosen groups (the other values in the file stay as they are), atomically. False when
    // the file cannot be written; the failure is logged.
    bool Save(bool display, bool sound, bool misc, bool multiplay);

    // The player's key: the one in the record, else one drawn from the system's random source,
    // kept in the record and written to the settings file at once (that value alone). A key that
    // cannot be written stays for this run (the next save of the multiplayer group writes it).
    const uint8_t* PlayerKey();

    // Resets one group to the defaults in memory (start-up does this for the display group in
    // dedicated mode).
    void ResetDisplayGroup();
};

extern SettingsRecord Settings;  // holds the defaults until Load
extern const SettingsRecord SettingsDefaults;
extern const uint8_t ZeroSoundDriver[16];  // the default device's identifier, compared with Sound_Driver

// The settings file: an explicit path set here wins, then $ULVAX_SETTINGS, then the XDG location.
void SetSettingsPath(const char* path);  // none or "" goes back to the environment
std::string SettingsPath();
