#include "video/bink_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/texture/texture.h"
#include "gui/text_printer.h"
#include "platform/video/movie.h"
#include "video/movie_pack.h"
#include "video/video_sound.h"

namespace {
constexpr const char* SubtitleFont = "fonts\\arial";
}  // namespace

BinkPlayer::BinkPlayer() = default;
BinkPlayer::~BinkPlayer() { Close(); }

bool BinkPlayer::Open(DSpace* ds, WaveIO* waveIO, const char* name, const char* subtitleFile)
{
    Close();
    DS = ds;
    Wave = waveIO;
    StrCopy(Name, name ? name : "");
    // Until the video really plays it counts as ended, so that a caller waiting for its end goes on.
    Ended = true;
    if (!ds)
        return false;

    // The movie pack's scrambled head is restored in the readers' own copies: the file stays as it is.
    const std::string packName = Name;
    video::ByteSourceOpener opener = [packName]() -> std::unique_ptr<video::ByteSource> {
        return MoviePackReader::Open(packName.c_str());
    };
    if (waveIO && Settings.Sound_Enabled)
        SoundSystem = std::make_unique<VideoSoundSystem>(waveIO);
    Bink = video::Movie::Open(opener, SoundSystem.get());
    if (!Bink) {
        LogPrint("Video '%s' cannot be played", Name);
        Close();
        return false;
    }
    Bink->Service();
    Fps = double(Bink->FrameRate) / double(Bink->FrameRateDiv);
    SetVolume(true);

    Texture = DTexture::CreateBlank(ds, int32_t(Bink->Width), int32_t(Bink->Height), TexFormatByName("A8R8G8B8"),
                                    gfx::Pool::Managed, 0, false);
    if (!Texture) {
        LogPrint("Video '%s': no texture of %ux%u", Name, Bink->Width, Bink->Height);
        Close();
        return false;
    }
    SetRect(0, 0, float(ds->Width), float(ds->Height));

    Printer = std::make_unique<TextPrinter>();
    Printer->Init(ds);
    Printer->AddFont(SubtitleFont);  // without the font the subtitles stay invisible

    if (subtitleFile && subtitleFile[0] && PackChain) {
        std::unique_ptr<InFile> file(PackChain->OpenFile(subtitleFile, nullptr, {.ReadWhole = true}));
        if (file) {
            std::string error;
            if (!ReadSubtitles(*file, Fps, Subtitles, &error))
                LogPrint("\n***** INPUT ERROR\n%s\n*****\nThe video plays without subtitles.", error.c_str());
        }
    }
    if (Subtitles.empty()) {
        SubtitleEntry closing;
        closing.Time = SubtitleNever;
        Subtitles.push_back(closing);
    }
    Current = -1;
    Time = -0.001f;
    Ended = false;
    Started = false;
    return true;
}

void BinkPlayer::SetRect(float x, float y, float width, float height)
{
    ScreenRect = {x, y, width, height};
    if (!Bink || Bink->Width == 0 || Bink->Height == 0 || width <= 0 || height <= 0)
        return;
    float vh = float(Bink->Height);
    if (DS && DS->Width == 1280 && DS->Height == 1024)
        vh *= 1.0666667f;  // the 5:4 display's pixels are not square
    const float s = 1.0f / std::max(float(Bink->Width) / width, vh / height);
    DrawRect.Width = s * float(Bink->Width);
    DrawRect.Height = s * vh;
    DrawRect.X = x + (width - DrawRect.Width) / 2;
    DrawRect.Y = y + (height - DrawRect.Height) / 2;
}

void BinkPlayer::SetVolume(bool on)
{
    if (!Bink)
        return;
    int32_t volume = 0;
    if (on && Wave && Settings.Sound_Enabled)
        volume = int32_t(std::clamp(Settings.Sound_Levels[1], 0.0f, 1.0f) * float(VideoVolumeScale));
    Bink->SetVolume(0, volume);
}

void BinkPlayer::Update(float dt)
{
    if (!Bink || !Texture || Ended)
        return;
    if (!Started) {
        Started = true;
        Bink->Pause(false);
    }
    Time += dt;
    const double wanted = double(Time) * Fps + 2.0;
    const uint32_t target = wanted <= 0 ? 0 : wanted >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(wanted);

    if (Bink->FrameNum != target) {
        bool decoded = false;
        while (Bink->FrameNum < target) {
            if (Bink->FrameNum >= Bink->Frames) {
                Ended = true;
                return;
            }
            decoded |= Bink->DoFrame();
            Bink->NextFrame();
        }
        if (decoded) {
            gfx::LockedRect lr{};
            DXCHECK(Texture->Texture->LockRect(0, &lr, nullptr, 0));
            gfx::SurfaceDesc desc{};
            Texture->Texture->GetLevelDesc(0, &desc);
            Bink->CopyToBuffer(lr.Bits, uint32_t(lr.Pitch), desc.Height, 0, 0, video::Surface32);
            Texture->Texture->UnlockRect(0);
        }
    }

    // Subtitles and the printer advance in every update, also when no new frame is due: at 60 updates a
    // second and 25 frames, half the updates bring no frame, and the printer's fades and the subtitle
    // times must still follow real time. The next subtitle shows once its time has come; one entry an
    // update, so none is ever passed over.
    const size_t next = size_t(Current + 1);
    if (next < Subtitles.size() && Subtitles[next].Time <= Time) {
        Current = int(next);
        ShowSubtitle(Subtitles[next]);
    }
    if (Printer)
        Printer->Update(dt);
}

void BinkPlayer::ShowSubtitle(const SubtitleEntry& entry)
{
    if (!Printer || !DS)
        return;
    Printer->ClearText(SubtitleTextId, 0, SubtitleLinesMax, true);
    if (!entry.HasText)
        return;
    const std::vector<std::string> lines = SubtitleLines(entry.Text);
    const float sx = DS->ScaleX > 0 ? DS->ScaleX : 1.0f, sy = DS->ScaleY > 0 ? DS->ScaleY : 1.0f;
    const float c = DrawRect.Width * 0.015f / sx;
    const float centreX = (DrawRect.X + DrawRect.Width / 2) / sx;
    const float screenBottom = ScreenRect.Y + ScreenRect.Height;
    const float pictureBottom = DrawRect.Y + DrawRect.Height;
    // In the band below the picture when it is high enough, else over the picture's bottom.
    const float base =
        screenBottom - pictureBottom > 1.5f * c ? (pictureBottom + screenBottom) / 2 : pictureBottom - 1.5f * c;
    float y = (base - float(lines.size()) * c * 0.65f) / sy;
    Printer->ResetStyle();
    Printer->Id = SubtitleTextId;
    Printer->Size = c;
    Printer->Align = AlignCentre;
    Printer->Color[0] = Printer->Color[1] = Printer->Color[2] = Printer->Color[3] = 1.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
        Printer->SubId = int32_t(i);
        Printer->PenX = centreX;
        Printer->PenY = y;
        Printer->Print(lines[i].c_str());
        y += 1.3f * c;
    }
}

void BinkPlayer::Draw()
{
    if (!Texture)
        return;
    // Draw fills the quad and draws it: texels from (0, 0) to the picture's own extent.
    Texture->Draw(DrawRect.X, DrawRect.Y, DrawRect.X + DrawRect.Width, DrawRect.Y + DrawRect.Height, 0xFFFFFFFFu,
                  nullptr, 0, 0, -1, -1, nullptr);
    if (Printer)
        Printer->Render();
}

void BinkPlayer::Close()
{
    Printer.reset();
    if (Texture) {
        Texture->Destroy();
        delete Texture;
        Texture = nullptr;
    }
    Bink.reset();  // stops the sound before the sound system goes
    SoundSystem.reset();
    Subtitles.clear();
    Current = -1;
}
