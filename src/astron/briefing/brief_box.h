#pragma once
// ABoxItem ("BOX"): a framed box over the briefing's system view with a title bar, a picture, a
// turning model, a justified text that is read aloud when a speech file exists for it, and a
// pointer from a spot of the map to the box. The box lies from Pos (top-left) to (BoxRight,
// BoxBottom); "To" gives its right and bottom edges before the layout.
#include <cstdint>
#include <memory>
#include <string>

#include "astron/briefing/brief_map.h"

class DTexture;
class MeshView;

// True (with its speech length) for a box that has a speech file.
bool SpokenBoxLength(const ATimelineItem* item, float& length);

class ABoxItem : public AGraphItem {
public:
    static constexpr int32_t MaxLines = 100;
    static constexpr size_t MaxSpeechId = 30;  // longer text IDs have no speech
    static constexpr float TitleHeight = 28.0f;
    static constexpr float LineHeight = 14.4f;
    static constexpr float TextSize = 10.8f;

    ABoxItem();
    // Clears its texts from the printer and frees the picture and the model.
    ~ABoxItem() override;

    void Attach(ABriefing* briefing) override;
    // Colours, layout of picture and text, pointer and frame; clears the box's texts.
    bool Prepare() override;
    void Update(float dt) override;
    void Render() override;
    bool ReadKeyword(InFile& file, const char* keyword) override;
    void WriteFields(std::string& out) const override;

    // Sets the text: its display form, reading time and speech file (with DurText, the duration).
    void SetText(const char* text);
    // Splits the display text into justified lines between the box's edges.
    void LayoutText();
    // The pointer from From to the box's nearest edges (none when From lies within 10 of the box).
    void BuildPointer();
    void BuildFrame();

    bool HasFrom = true;
    float From[2] = {300, 300};
    bool Frameless = false;
    std::string TitleId, TitleText;
    std::string TextId, SpeechFile, DisplayText;
    float ReadTime = 0;
    int32_t ShipClass = 0;
    MeshView* Model = nullptr;
    std::string MeshName;
    float MeshCamDist = 0;
    std::string MeshAnim;
    DTexture* Pic = nullptr;
    std::string PicName;
    float PicRect[4] = {};
    float TextTop = 0, TextHeight = 0;
    float LineSpacing[MaxLines] = {};
    int32_t LineWords[MaxLines] = {};
    int32_t LineCount = 0;
    float BoxRight = 0, BoxBottom = 0;
    std::unique_ptr<DShape> Background;  // the box's filled rectangle
    bool TextCut = false;  // the text needed more than MaxLines lines; the rest is not shown

private:
    void PrintTexts();
    float FadeFactor() const;
    void LoadModel(const char* meshName);
};

// Reads the display text of a text or title ID: the mission dialog of that name when there is one,
// else the ID itself, in upper case.
std::string BriefDisplayText(const char* id);
