/*
 * Reads a briefing box from its script keywords, writes it back, and lays it out before it is
 * played. ReadKeyword fills the fields and resolves text, speech, picture and model at once, while
 * WriteFields puts out the IDs and names they came from. Prepare then derives the geometry in a
 * fixed order: picture, text lines, final bottom edge, and last the pointer and frame, which need
 * that edge. The line counts and spacings stored by LayoutText are what the printing code later
 * follows word by word. The text printer is shared, so the box marks its texts with its Index and
 * restores any style it changes while measuring.
 */
#include "astron/briefing/brief_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "astron/briefing/briefing.h"
#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/files/in_file.h"
#include "basic/mesh/mesh.h"
#include "basic/sound/sound_source.h"
#include "basic/texture/texture.h"
#include "engine/movie/mesh_view.h"
#include "gui/text_printer.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

namespace {

// Characters a second that the reading time allows, and the time added to it.
constexpr float kReadRate = 0.071428575f;
constexpr float kReadExtra = 2.0f;

// Splits at spaces only, and a run of spaces gives no empty word: "A  B " yields "A" and "B".
// PrintTexts walks the same text by the same rule, so a change here must be made there too, or the
// word counts of the lines no longer fit.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > at)
            words.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return words;
}

}  // namespace

// The kind is checked before the cast, as only a box has these fields. When the result is false,
// length is left untouched. ReadTime holds the length of the recording whenever SpeechFile is set,
// because SetText writes both together.
bool SpokenBoxLength(const ATimelineItem* item, float& length)
{
    if (!item || item->Kind != BriefItemBox)
        return false;
    const auto* box = static_cast<const ABoxItem*>(item);
    if (box->SpeechFile.empty())
        return false;
    length = box->ReadTime;
    return true;
}

std::string BriefDisplayText(const char* id)
{
    // A mission dialog of that name first (its text is also spoken), then the text table, where the
    // data set keeps the briefings' words; the ID itself only when neither has it.
    const DialogDef* dialog = id && *id ? cDialogManager::FindDialog(id) : nullptr;
    const char* table = dialog ? nullptr : TextTable.FindOrNull(id);
    std::string text = dialog ? dialog->Text : table ? table : id ? id : "";
    // Changes the string in place; the length stays the same.
    StrUpper(text.data());
    return text;
}

ABoxItem::ABoxItem() = default;

ABoxItem::~ABoxItem()
{
    // PrintTexts prints under Index as the ID, so this removes the box's own texts. Without a
    // briefing or printer there is nothing to clear.
    if (Briefing && Briefing->Printer)
        Briefing->Printer->ClearText(Index, 0, 0x7FFFFFFF, true);
    if (Pic)
        Pic->Release();
    delete Model;
}

void ABoxItem::Attach(ABriefing* briefing)
{
    AGraphItem::Attach(briefing);
    // Set after the base call so that it stands; SpokenBoxLength relies on this kind for its cast.
    Kind = BriefItemBox;
    Shape = 0;
    Size = 0;
}

bool ABoxItem::ReadKeyword(InFile& file, const char* keyword)
{
    char text[TokenBufferSize];
    if (StrICmp(keyword, "From") == 0) {
        From[0] = file.ReadFloat();
        From[1] = file.ReadFloat();
        HasFrom = true;
    } else if (StrICmp(keyword, "Frameless") == 0) {
        Frameless = true;
    } else if (StrICmp(keyword, "Title") == 0) {
        file.ReadString(text, sizeof text);
        TitleId = text;
        // The ID is kept beside the resolved title because WriteFields must write the ID, not the
        // words.
        TitleText = BriefDisplayText(text);
    } else if (StrICmp(keyword, "ShipClass") == 0) {
        const int32_t id = file.ReadInt();
        if (id < 1 || id > 249)
            file.InputError("Invalid shipclass");
        ShipClass = id;
        // Without a universe, or for a class it does not have, the mesh name is empty and
        // LoadModel removes any model.
        const UShipClass* shipClass = TheUniverse ? TheUniverse->ShipClass(id) : nullptr;
        LoadModel(shipClass ? shipClass->Mesh : "");
    } else if (StrICmp(keyword, "Mesh") == 0) {
        file.ReadString(text, sizeof text);
        // A mesh named directly replaces the ship class; WriteFields would otherwise write the
        // class instead of this mesh.
        ShipClass = 0;
        LoadModel(text);
    } else if (StrICmp(keyword, "MeshCamDist") == 0) {
        // Must come after "ShipClass" or "Mesh", since LoadModel sets a distance of its own.
        // WriteFields keeps to that order.
        MeshCamDist = file.ReadFloat();
    } else if (StrICmp(keyword, "MeshAnim") == 0) {
        file.ReadString(text, sizeof text);
        MeshAnim = text;
    } else if (StrICmp(keyword, "Pic") == 0) {
        file.ReadString(text, sizeof text);
        // The box owns one reference to its picture, so a repeated keyword gives up the old one
        // first.
        if (Pic)
            Pic->Release();
        Pic = Space ? DTexture::CreateFromFile(Space, text, 1) : nullptr;
        PicName = text;
    } else if (StrICmp(keyword, "Text") == 0) {
        file.ReadString(text, sizeof text);
        SetText(text);
    } else {
        return AGraphItem::ReadKeyword(file, keyword);
    }
    return true;
}

// Replaces the shown model by the named mesh. An existing view is reused with its angle, tilt and
// brightness. When the mesh cannot be loaded or shown, the view is deleted, and Model being null
// then makes Prepare lay the box out without one.
void ABoxItem::LoadModel(const char* meshName)
{
    MeshName = meshName ? meshName : "";
    DMesh* mesh = Space && !MeshName.empty() ? DMesh::Create(Space, MeshName.c_str(), false, nullptr) : nullptr;
    if (!mesh) {
        LogPrint("ABoxItem: the model \"%s\" cannot be loaded; the box shows none", MeshName.c_str());
        delete Model;
        Model = nullptr;
        MeshCamDist = 0;
        return;
    }
    if (!Model) {
        Model = new MeshView;
        if (!Model->Init(Space)) {
            delete Model;
            Model = nullptr;
            mesh->Release();
            return;
        }
        Model->Angle = 0.0f;
        Model->Tilt = 0.3f;
        Model->Brightness = 1.0f;
    }
    // The copy is altered (its inscription stages go), so it must not be found under the name it was
    // loaded by; nothing else can find it, so it goes when the view lets go of it.
    const std::string renamed = std::string("$$") + mesh->Name;
    StrCopy(mesh->Name, sizeof mesh->Name, renamed.c_str());
    mesh->DestroyOnRelease = true;
    mesh->RemoveTexture("__inscription__");
    const bool shown = Model->SetMesh(mesh);
    // Read before the release below, which may free a mesh that the view did not take. A corner
    // distance of 10 puts the camera at 40.
    MeshCamDist = mesh->CornerDistance * 4.0f;
    mesh->Release();
    if (!shown) {
        LogPrint("ABoxItem: the model \"%s\" cannot be shown", MeshName.c_str());
        delete Model;
        Model = nullptr;
        MeshCamDist = 0;
    }
}

// The text must not be null. Speech decides the timing: with a recording, ReadTime is its length,
// otherwise an estimate from the number of characters.
void ABoxItem::SetText(const char* text)
{
    TextId = text;
    DisplayText = BriefDisplayText(text);
    // 140 characters give about 10 + 2 = 12 seconds.
    ReadTime = float(DisplayText.size()) * kReadRate + kReadExtra;
    SpeechFile.clear();
    if (TextId.size() <= MaxSpeechId) {
        char path[300];
        std::snprintf(path, sizeof path, "dialogs\\%02u\\%s.wav", unsigned(SpeechLanguage), TextId.c_str());
        SoundSource source;
        if (source.Open((std::string("sound\\") + path).c_str())) {
            // Kept without the "sound\" folder, which is added only for opening the file here;
            // Update passes this shorter path to the sound table.
            SpeechFile = path;
            ReadTime = source.GetLength();
        }
    }
    if (DurText)
        Dur = ReadTime;
}

void ABoxItem::WriteFields(std::string& out) const
{
    AGraphItem::WriteFields(out);
    char line[1200];
    if (HasFrom) {
        std::snprintf(line, sizeof line, "\tFrom %G %G\n", double(From[0]), double(From[1]));
        out += line;
    }
    if (Frameless)
        out += "\tFrameless\n";
    auto quoted = [&](const char* keyword, const std::string& value) {
        std::snprintf(line, sizeof line, "\t%s \"%s\"\n", keyword, value.c_str());
        out += line;
    };
    if (!TitleId.empty())
        quoted("Title", TitleId);
    // The class is written by its key when it can be found; otherwise the mesh name stands in, so
    // the two never appear together.
    UShipClass* shipClass = ShipClass && TheUniverse ? TheUniverse->ShipClass(ShipClass) : nullptr;
    if (shipClass) {
        std::snprintf(line, sizeof line, "\tShipClass #%s\n", shipClass->Key);
        out += line;
    } else if (!MeshName.empty()) {
        quoted("Mesh", MeshName);
    }
    if (Model) {
        std::snprintf(line, sizeof line, "\tMeshCamDist %G\n", double(MeshCamDist));
        out += line;
    }
    if (!MeshAnim.empty())
        quoted("MeshAnim", MeshAnim);
    if (!PicName.empty())
        quoted("Pic", PicName);
    if (!TextId.empty())
        quoted("Text", TextId);
}

// ---- layout --------------------------------------------------------------------------------------

bool ABoxItem::Prepare()
{
    ApplyPreset();
    const float x0 = Pos[0], y0 = Pos[1];
    // Taken afresh from To each time, as the layout below may move the bottom edge and a second
    // Prepare must not start from the moved one.
    BoxRight = To[0];
    BoxBottom = To[1];
    float picBottom = y0 + TitleHeight;
    if (Pic && Pic->Width > 0 && Pic->Height > 0) {
        // A picture keeps 5 free on each side, is shrunk to fit but never enlarged, and is
        // centred. In a box from x = 100 to 310, 200 are available: a 100 x 50 picture runs from
        // 155 to 255, and a 400 x 200 one becomes 200 x 100.
        const float available = (BoxRight - 5) - (x0 + 5);
        const float w = std::min(float(Pic->Width), available);
        PicRect[0] = x0 + 5 + (available - w) / 2;
        PicRect[1] = y0 + TitleHeight;
        PicRect[2] = PicRect[0] + w;
        PicRect[3] = y0 + TitleHeight + w * float(Pic->Height) / float(Pic->Width);
        picBottom = PicRect[3];
    }
    LayoutText();
    // With a model the box keeps its given height and the text sits at its foot. Without one the
    // height follows the content: at y0 = 100, no picture and two lines, the text starts at 133
    // and the bottom edge is 128 + 5 + 28.8 + 5 = 166.8.
    if (Model) {
        TextTop = BoxBottom - 5 - TextHeight;
    } else {
        TextTop = picBottom + 5;
        BoxBottom = picBottom + 5 + TextHeight + 5;
    }
    // Pointer and frame read BoxBottom, so they are built only after it is final.
    BuildPointer();
    BuildFrame();
    if (Briefing && Briefing->Printer)
        Briefing->Printer->ClearText(Index, 0, 0x7FFFFFFF, true);
    // The next Update within the box's time then sees it appear anew and prints the texts cleared
    // above.
    Active = false;
    return true;
}

void ABoxItem::LayoutText()
{
    LineCount = 0;
    TextCut = false;
    TextHeight = 0;
    TextPrinter* printer = Briefing ? Briefing->Printer : nullptr;
    const std::vector<std::string> words = SplitWords(DisplayText);
    if (words.empty())
        return;
    float savedSize = 0, savedWidth = 1;
    if (printer) {
        // The printer is shared, so its size and width are put back after measuring.
        savedSize = printer->Size;
        savedWidth = printer->WidthFactor;
        printer->Size = TextSize;
        printer->WidthFactor = 1.0f;
    }
    // Without a printer each width is 0, and the words all land on one line.
    auto width = [&](const std::string& text) { return printer ? printer->TextWidth(text.c_str()) : 0.0f; };
    const float left = Pos[0] + 5, right = BoxRight - 5;
    const float space = width(" ");
    size_t at = 0;
    while (at < words.size()) {
        if (LineCount == MaxLines) {
            TextCut = true;
            break;
        }
        // The first word is taken without a width test, so a word wider than the box gets its own
        // line and the loop still moves on.
        float x = left + width(words[at]);
        float sum = width(words[at]);
        size_t count = 1;
        while (at + count < words.size()) {
            const float w = width(words[at + count]);
            if (x + space + w > right)
                break;
            x += space + w;
            sum += w;
            ++count;
        }
        LineWords[LineCount] = int32_t(count);
        // The space left over is shared among the gaps: 200 wide with three words of 170 in total
        // gives 30 / 2 = 15 for each gap. A single word has no gap, which also avoids dividing by
        // zero.
        LineSpacing[LineCount] = count == 1 ? 0.0f : (right - left - sum) / float(count - 1);
        ++LineCount;
        at += count;
    }
    if (printer) {
        printer->Size = savedSize;
        printer->WidthFactor = savedWidth;
    }
    TextHeight = float(LineCount) * LineHeight;
}

void ABoxItem::BuildPointer()
{
    DShape& s = FreshShape(Outline);
    if (Frameless || !HasFrom)
        return;
    s.SetRefPoint(From[0], From[1]);
    const float l = Pos[0], t = Pos[1], r = BoxRight, b = BoxBottom;
    const float fx = From[0], fy = From[1];
    // A side pointer: its two corners keep 5 from the box's corners unless From lies beyond that
    // neighbouring edge, so a corner pointer touches the corner.
    auto triangle = [&](float ax, float ay, float bx, float by) {
        s.MoveTo(fx, fy);
        s.LineTo(ax, ay);
        s.LineTo(bx, by);
        s.LineTo(fx, fy);
        s.EndPath();
    };
    // Each side is tested on its own, so a From off a corner gets two triangles. For a box from
    // (100, 100) to (300, 200), From (50, 150) gives the corners (95, 105) and (95, 195). From
    // (50, 80) gives (95, 100) and (95, 195), and from the test below (100, 95) and (295, 95).
    if (fx < l - 10 || fx > r + 10) {
        const float x = fx < l - 10 ? l - 5 : r + 5;
        triangle(x, fy < t ? t : t + 5, x, fy > b ? b : b - 5);
    }
    if (fy < t - 10 || fy > b + 10) {
        const float y = fy < t - 10 ? t - 5 : b + 5;
        triangle(fx < l ? l : l + 5, y, fx > r ? r : r - 5, y);
    }
}

void ABoxItem::BuildFrame()
{
    if (Frameless) {
        // Shapes of an earlier layout go too; Update and Render skip a null shape.
        Frame.reset();
        Background.reset();
        return;
    }
    // The background: the box's rectangle filled towards its centre, without an outline of its own.
    DShape& fill = FreshShape(Background);
    fill.LineWidth = 0;
    fill.EdgeWidth = 0;
    fill.SetRefPoint((Pos[0] + BoxRight) / 2, (Pos[1] + BoxBottom) / 2);
    fill.MoveTo(Pos[0], Pos[1]);
    fill.LineTo(BoxRight, Pos[1]);
    fill.LineTo(BoxRight, BoxBottom);
    fill.LineTo(Pos[0], BoxBottom);
    fill.LineTo(Pos[0], Pos[1]);
    fill.EndPath();
    DShape& s = FreshShape(Frame);
    const float x0 = Pos[0], y0 = Pos[1];
    s.MoveTo(x0, y0, 0, 0, -1);
    s.LineTo(BoxRight, y0);
    s.LineTo(BoxRight, BoxBottom);
    s.LineTo(x0, BoxBottom);
    s.LineTo(x0, y0);
    s.EndPath(-1, 0);
}
