#pragma once
// WarningDef: one of the 200 warning definitions (numbers 0..199) that the tactical HUD shows and the
// radio speaks about the player's ships: its group and priority, how long it shows and how soon it
// may come again, its icon, colour, blinking, up to five voices and its two texts.
#include <cstdint>
#include <string>

class InFile;
class DTexture;

inline constexpr int WarningVoiceCount = 5;

class WarningDef {
public:
    WarningDef() = default;
    // Releases the icon.
    ~WarningDef();
    WarningDef(const WarningDef&) = delete;
    WarningDef& operator=(const WarningDef&) = delete;

    // Keywords until the next "WARNING" (left unread) or the end of the file. With defineConstant, "Name" defines a
    // named constant of the name with the warning number.
    void Read(InFile& file, bool defineConstant);
    // Set once its WARNING section has been read (number 0 included).
    bool Defined() const { return IsSet != 0; }

    int32_t Id = 0;
    uint8_t IsSet = 0;
    int32_t Group = 0;
    int32_t Priority = 0;
    float Duration = 5.0f;
    float Interval = 0;
    DTexture* Icon = nullptr;  // "icons\warnings\<name>" from the device's texture cache
    float Color[4] = {};
    uint8_t Blink = 0;
    int32_t VoiceCount = 0;
    std::string Voices[WarningVoiceCount];
    std::string Text;  // the localized text of the name
    std::string LongText;  // the localized text of ">" followed by the name

private:
    void ReleaseIcon();
};
