// Warning definitions (see warning_def.h).
#include "universe/definitions/warning_def.h"

#include <string>

#include "basic/device/dspace.h"
#include "basic/files/constants.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "universe/definitions/definition_reading.h"
#include "universe/localized_text.h"

// Reads one warning section and owns the icon texture that it loads. Read runs its own keyword
// loop, which ends at the end of the file or at the next WARNING keyword. It sets neither Id nor
// IsSet, and Id must be right beforehand because the name constant takes its value. ReleaseIcon
// serves both the destructor and a repeated Icon keyword, and clears the pointer so that no
// reference is released twice.
WarningDef::~WarningDef() { ReleaseIcon(); }

void WarningDef::ReleaseIcon()
{
    if (Icon)
        Icon->Release();
    Icon = nullptr;
}

void WarningDef::Read(InFile& file, bool defineConstant)
{
    Duration = 5.0f;
    char text[TokenBufferSize];
    char k[KeywordSize];
    for (;;) {
        file.ReadIdent(k, sizeof k, nullptr, true);
        // An empty keyword marks the end of the file, which is a normal end of the section.
        if (k[0] == 0)
            return;
        // The next warning's keyword starts its own section: it is left for the loader.
        if (KeyIs(k, "WARNING")) {
            file.PutBack();
            return;
        }
        if (KeyIs(k, "Group")) {
            Group = file.ReadInt();
        } else if (KeyIs(k, "Priority")) {
            Priority = file.ReadInt();
        } else if (KeyIs(k, "Duration")) {
            Duration = file.ReadFloat();
        } else if (KeyIs(k, "Interval")) {
            Interval = file.ReadFloat();
        } else if (KeyIs(k, "Name")) {
            file.ReadString(text, sizeof text);
            if (defineConstant)
                Constants::Define(text, float(Id));
            Text = LocalizedText(text);
            // A missing text is its key, so the key must outlive the copy.
            const std::string longKey = std::string(">") + text;
            LongText = LocalizedText(longKey.c_str());
        } else if (KeyIs(k, "Icon")) {
            ReleaseIcon();
            file.ReadIdent(text, sizeof text);
            const std::string path = std::string("icons\\warnings\\") + text;
            // Without a device (a dedicated server) warnings have no icons.
            Icon = DS ? DS->GetTexture(path.c_str()) : nullptr;
            if (!Icon && DS)
                file.InputError("Texture not found");
        } else if (KeyIs(k, "Color")) {
            file.ReadIdent(text, sizeof text);
            static const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, yellow[4] = {1, 1, 0, 1};
            const float* fixed = nullptr;
            // Setting bit 0x20 turns an upper-case letter into lower case, so 'R' (0x52) becomes
            // 'r' (0x72). Only the first letter counts.
            switch (text[0] | 0x20) {
            case 'r': fixed = red; break;
            case 'g': fixed = green; break;
            case 'y': fixed = yellow; break;
            // The colour is read straight into the member; fixed stays null, so the copy below is
            // skipped.
            case 'c': file.ReadColor(Color); break;
            default: file.InputError("Invalid color letter");
            }
            if (fixed)
                for (int i = 0; i < 4; ++i)
                    Color[i] = fixed[i];
        } else if (KeyIs(k, "Blink")) {
            Blink = 1;
        } else if (KeyIs(k, "Voice")) {
            const InBlock list(file, ";");
            for (;;) {
                const int32_t kind = file.ScanToken(text, sizeof text);
                // Only a lone semicolon ends the list; any other symbol is an input error.
                if (kind == TokenSymbol && text[0] == ';' && text[1] == 0)
                    break;
                if (kind != TokenIdent && kind != TokenString)
                    file.InputError();
                // Checked before storing, so a sixth voice is an error and the index stays within
                // 0..4.
                if (VoiceCount >= WarningVoiceCount)
                    file.InputError("Too many voices");
                Voices[VoiceCount++] = text;
            }
        } else {
            file.InputError("Invalid keyword");
        }
    }
}
