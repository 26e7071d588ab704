// The campaign's first battle as the program draws it: the muster at Tessaly opens on the player's first
// ship, the lancer Reedlance, seen level from its side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runs.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

namespace {

// How a ship's hull lies in the middle of a picture: the share of a square around the middle (its side
// 44 % of the picture's height, a little above the centre, where the battle's camera holds the looked
// ship) that is hull, and how far those pixels spread across the width against up the height (standard
// deviations). The hull's plates are a blue-tinged grey; the sky behind is black, its haze a dim neutral
// grey, its stars white, and the HUD's boxes a darker blue.
struct HullSpread {
    double Share = 0.0;
    double WidthOverHeight = 0.0;
};

HullSpread HullAtCentre(const ulvax::test::ArgbImage& image)
{
    const int half = image.Height * 22 / 100;
    const int cx = image.Width / 2, cy = image.Height * 45 / 100;
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x) {
            const uint32_t c = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            if (r < 55 || r > 200 || std::abs(r - g) > 15 || b < r || b - r > 45)
                continue;
            n += 1.0;
            sx += x;
            sy += y;
            sxx += double(x) * x;
            syy += double(y) * y;
        }
    HullSpread h;
    if (n < 2.0)
        return h;
    h.Share = n / (4.0 * half * half);
    const double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
    h.WidthOverHeight = vy > 0.0 ? std::sqrt(vx / vy) : 0.0;
    return h;
}

}  // namespace

// "/c mission 11" flies into the muster's battle, whose camera looks at the player's first ship from its
// side. The ship lies level: its hull spreads well over twice as far across the picture as up it (2.6
// times in the frames looked at). The campaign's missions once gave their ships a pitch of 90 degrees
// in place of a heading, and every campaign battle opened on the ship standing on its tail, its hull
// spreading up the picture (half as far across as up), for the first 20 s or more. The frames follow
// the battle's clock, 30 a second for the first 80, then a tenth of a second each; the two checked are at
// 2.3 s and 4.7 s. Each is kept as <build>/test-images/muster-opening-<frame>.png to be looked at.
TEST(ProgramRun, TheCampaignsFirstBattleOpensOnThePlayersShipSeenLevel)
{
    ProgramCopy r = PrepareRun("e2e_muster_opening", "ulvax_dx9");
    WriteFile(r.folder / "settings.ini", "Display_Width=dword:640\nDisplay_Height=dword:480\nDisplay_Mode=dword:2\n");
    WriteFile(r.folder / "input.txt", "80 step 0.1\n");
    std::vector<std::string> env = Headless(r, 110);
    env.push_back("ULVAX_INPUT_SCRIPT=" + (r.folder / "input.txt").string());
    EXPECT_EQ(RunProgram(r, {"/s", "/c", "mission", "11"}, env, kLongRun), 0);
    const std::vector<fs::path> frames = CapturedFrames(r);
    ASSERT_GE(frames.size(), 101u);
    const fs::path kept = ulvax::test::BinaryDir() / "test-images";
    fs::create_directories(kept);
    for (size_t at : {size_t(70), size_t(100)}) {
        SCOPED_TRACE("frame " + std::to_string(at));
        const ulvax::test::ArgbImage picture = FrameImage(frames[at]);
        ASSERT_EQ(picture.Width, 640);
        ASSERT_EQ(picture.Height, 480);
        ulvax::test::WritePng(kept / ("muster-opening-" + std::to_string(at) + ".png"), picture);
        const HullSpread hull = HullAtCentre(picture);
        EXPECT_GT(hull.Share, 0.1) << "the looked ship fills the middle";
        EXPECT_GT(hull.WidthOverHeight, 1.8) << "its hull lies across the picture";
    }
    const std::string log = ReadFile(r.folder / "ulvax_dx9.log");
    EXPECT_EQ(log.find("cannot be built"), std::string::npos) << log;
    if (std::getenv("ULVAX_KEEP_FRAMES") == nullptr) {
        std::error_code ec;
        fs::remove_all(r.folder / "movies", ec);
    }
}
