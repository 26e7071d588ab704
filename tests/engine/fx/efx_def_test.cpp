// Effect definitions: the defaults of every part, the keywords of each block, colours with and without
// brackets, repeated blocks, and the values that are refused.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_files_fixture.h"
#include "engine/fx/efx_def.h"

using files_test::LooseChain;

namespace {

// Reads one EFX body (after "EFX" and its ID) into a defaulted definition.
EfxDef ReadBody(const std::string& body, std::string* error = nullptr)
{
    LooseChain chain("efx_def");
    EfxDef def{};
    // The value-initialised definition still needs this call: fields such as Decay start at -1 and
    // TexScale at 20, and the cases below check such defaults for keywords their body leaves out.
    def.SetDefaults();
    // The lambda runs the parser over the body, and the helper turns the outcome into text, which
    // is "(no input error)" when nothing was refused. With an error pointer the caller judges that
    // text itself; without one any input error fails the test here.
    const std::string report = files_test::InputErrorOf(chain, "efx.ini", body, [&](InFile& f) { def.Read(f); });
    if (error)
        *error = report;
    else
        EXPECT_EQ(report, "(no input error)");
    return def;
}

}  // namespace

TEST(EffectDefinitions, DefaultsLeaveEveryPartAbsentWithItsStatedValues)
{
    EfxDef d{};
    d.SetDefaults();
    // The two differ in alpha as well, so a default colour of opaque black would match neither.
    const ColorF white{1, 1, 1, 1}, none{0, 0, 0, 0};
    EXPECT_EQ(d.Flare.Color, white);
    EXPECT_EQ(d.Flare.ColorB, none);
    EXPECT_EQ(d.Ani.Color, white);
    EXPECT_EQ(d.Strip.Color, white);
    EXPECT_EQ(d.Snake.Color, white);
    EXPECT_EQ(d.Ring.Color, white);
    EXPECT_EQ(d.Flash.Color, none);
    // These four parts share -1 as the decay that was not given, which stays distinct from a
    // written 0. The flash starts at 0 instead and is therefore checked apart.
    for (float decay : {d.Flare.Decay, d.Strip.Decay, d.Snake.Decay, d.Combust.Decay})
        EXPECT_EQ(decay, -1.0f);
    EXPECT_EQ(d.Flash.Decay, 0.0f);  // a flash without "Decay" ends after attack and sustain
    EXPECT_EQ(d.Ani.Speed, 1.0f);
    EXPECT_EQ(d.Strip.AniSpeed, 1.0f);
    EXPECT_EQ(d.Combust.Heat, 1.0f);
    EXPECT_EQ(d.Spark.Heat, 1.0f);
    EXPECT_EQ(d.Spark.HeatDecay, 0.1f);
    EXPECT_EQ(d.Snake.TexScale, 20.0f);
    EXPECT_EQ(d.Snake.Period, 0.1f);
    // Zero in a type, index, texture or count stands for a part that is not there, so one sum
    // covers seven such fields.
    EXPECT_EQ(d.Flare.Type + d.Ani.Index + d.Strip.Texture + d.Snake.Texture + d.Spark.Count + d.Flash.Type +
                  d.Sound.Index,
              0);
    EXPECT_EQ(d.Combust.Size, 0.0f);
    EXPECT_EQ(d.Ring.Speed, 0.0f);
    EXPECT_EQ(d.ParticleDef, nullptr);
}

TEST(EffectDefinitions, EachBlockReadsItsKeywordsInAnyCase)
{
    // The body leaves out the leading EFX and its ID, as well as the closing EFX, which the loop
    // below appends. The check receives the finished definition.
    struct Case {
        const char* body;
        std::function<void(const EfxDef&)> check;
    };
    const Case cases[] = {
        {"FLARE Type 3 NoZTest Size 2.5 Color <0.5, 0.25, 1> ColorB 1 0 0 Heat 0.7 HeatB 0.2 Planck RFactor 0.3 "
         "Delay 1 Attack 2 Sustain 3 Decay 4 PulseFactor 1.5 ShakeFactor 0.25 Multiply 3 10 0.5 0.2 FLARE",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Flare.Type, 3);
             // NoZTest alone sets bit 0. The lower-case case after this one expects 0x1B, which is
             // bits 0, 1, 3 and 4: "behind" and "distant" bring bit 0 with them although NoZTest
             // is not written there.
             EXPECT_EQ(d.Flare.Flags, 0x1);
             EXPECT_EQ(d.Flare.Size, 2.5f);
             // Only three components are written, with brackets and commas; alpha comes out as 1.
             // ColorB, written bare, must give the same form, and its alpha rises from the default
             // 0 to 1.
             EXPECT_EQ(d.Flare.Color, (ColorF{0.5f, 0.25f, 1, 1}));
             EXPECT_EQ(d.Flare.ColorB, (ColorF{1, 0, 0, 1}));
             EXPECT_TRUE(d.Flare.Planck);
             EXPECT_EQ(d.Flare.Heat, 0.7f);
             EXPECT_EQ(d.Flare.HeatB, 0.2f);
             EXPECT_EQ(d.Flare.RFactor, 0.3f);
             EXPECT_EQ(d.Flare.Decay, 4.0f);
             EXPECT_EQ(d.Flare.PulseFactor, 1.5f);
             // The stored value is the written one times 100000: 0.25 becomes 25000.
             EXPECT_EQ(d.Flare.ShakeFactor, 25000.0f);
             EXPECT_EQ(d.Flare.Multiply.Count, 3);
             // Multiply takes four numbers in a fixed order. Here 3 10 0.5 0.2 puts 3 into Count
             // and the last, 0.2, into DelaySpread.
             EXPECT_EQ(d.Flare.Multiply.DelaySpread, 0.2f);
         }},
        {"flare behind distant flare", [](const EfxDef& d) { EXPECT_EQ(d.Flare.Flags, 0x1B); }},
        {"ANI Index 20 23 Speed 2 Size 5 Color 1 0.5 0 Delay 0.5 Multiply 1 2 3 4 ANI",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Ani.Index, 20);
             // Index reads two numbers, the first and last kind of a range: 20 and 23.
             EXPECT_EQ(d.Ani.IndexMax, 23);
             EXPECT_EQ(d.Ani.Speed, 2.0f);
             EXPECT_EQ(d.Ani.Color, (ColorF{1, 0.5f, 0, 1}));
             // With 1 2 3 4 every position has its own value, so the 2 proves that Spread is the
             // second number of Multiply.
             EXPECT_EQ(d.Ani.Multiply.Spread, 2.0f);
         }},
        {"STRIP Texture 11 Ani 2 4 AniSpeed 0.5 Length 40 Radius 3 Additive Heat 1 Decay 2 STRIP",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Strip.Texture, 11);
             // Ani is a keyword inside STRIP as well as the name of a block of its own. Within the
             // strip it reads two numbers and must not open the ANI block.
             EXPECT_EQ(d.Strip.Ani, 2);
             EXPECT_EQ(d.Strip.AniMax, 4);
             EXPECT_EQ(d.Strip.AniSpeed, 0.5f);
             EXPECT_EQ(d.Strip.Length, 40.0f);
             EXPECT_TRUE(d.Strip.Additive);
             EXPECT_EQ(d.Strip.Decay, 2.0f);
         }},
        {"SNAKE Texture 12 TexScale 5 CrSect Period 0.05 Speed 30 SRadius 4 ERadius 1 NodeAtt 0.1 NodeSus 0.2 "
         "NodeDec 0.3 SNAKE",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Snake.Texture, 12);
             EXPECT_EQ(d.Snake.TexScale, 5.0f);
             EXPECT_TRUE(d.Snake.CrSect);
             EXPECT_EQ(d.Snake.Period, 0.05f);
             EXPECT_EQ(d.Snake.Speed, 30.0f);
             EXPECT_EQ(d.Snake.ERadius, 1.0f);
             EXPECT_EQ(d.Snake.NodeDec, 0.3f);
             // NodeDec and Decay are separate fields: the body gives only the former, so the
             // latter keeps its default of -1.
             EXPECT_EQ(d.Snake.Decay, -1.0f);
         }},
        {"COMBUST Size 20 Intensity 2 Spread 0.5 Heat 0.6 Attack 1 COMBUST",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Combust.Size, 20.0f);
             EXPECT_EQ(d.Combust.Intensity, 2.0f);
             EXPECT_EQ(d.Combust.Heat, 0.6f);
             EXPECT_EQ(d.Combust.Attack, 1.0f);
         }},
        {"SPARK Count 40 Heat 2 HeatDecay 0.5 MinSpeed 10 MaxSpeed 20 SPARK",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Spark.Count, 40);
             EXPECT_EQ(d.Spark.HeatDecay, 0.5f);
             EXPECT_EQ(d.Spark.MaxSpeed, 20.0f);
         }},
        {"RING Color 0.5 0.5 0.5 Delay 1 Speed 100 Reverse RING",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Ring.Speed, 100.0f);
             EXPECT_TRUE(d.Ring.Reverse);
             EXPECT_EQ(d.Ring.Color, (ColorF{0.5f, 0.5f, 0.5f, 1}));
         }},
        {"FLASH Type 2 Radius 500 Color 1 1 0 Heat 0.5 Attack 0.1 Sustain 0.2 PulseFactor 2 FLASH",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Flash.Type, 2);
             EXPECT_EQ(d.Flash.Radius, 500.0f);
             EXPECT_EQ(d.Flash.Sustain, 0.2f);
             // Attack and Sustain are given but Decay is not, so the flash keeps its own default
             // of 0 and not the -1 of other parts.
             EXPECT_EQ(d.Flash.Decay, 0.0f);
         }},
        {"SOUND Index 20 3 Level 0.5 Delay 2 SOUND",
         [](const EfxDef& d) {
             EXPECT_EQ(d.Sound.Index, 20);
             // Index takes two numbers here too, but the second goes to Index2 and is smaller than
             // the first, so the pair is no ascending range.
             EXPECT_EQ(d.Sound.Index2, 3);
             EXPECT_EQ(d.Sound.Level, 0.5f);
             EXPECT_EQ(d.Sound.Delay, 2.0f);
             EXPECT_EQ(d.Flare.Type, 0);  // a sound alone has no visual part
         }},
        // A block that occurs again writes into the same part; later values win.
        {"FLARE Type 1 Size 2 FLARE FLARE Size 3 FLARE Link 7 NoModColor",
         [](const EfxDef& d) {
             // Opening a block again does not restore its defaults: Type 1 survives from the first
             // FLARE, while Size goes from 2 to 3. Link and NoModColor stand outside any block and
             // belong to the definition itself.
             EXPECT_EQ(d.Flare.Type, 1);
             EXPECT_EQ(d.Flare.Size, 3.0f);
             EXPECT_EQ(d.Link, 7);
             EXPECT_TRUE(d.NoModColor);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // No error pointer is passed, so each body must also parse without an input error before
        // its values count.
        c.check(ReadBody(std::string(c.body) + "\nEFX"));
    }
    // A block left open at the end of the file: the file was cut short.
    std::string error;
    ReadBody("RING\n  Speed 5", &error);
    EXPECT_NE(error.find("Description: Unexpected end of file: the block begun at line 1 has no RING"),
              std::string::npos)
        << error;
}

TEST(EffectDefinitions, RefusedValuesAreInputErrors)
{
    struct Case {
        const char* body;
        const char* description;
    };
    // The cases cover unknown keywords inside and outside a block, numbers outside their range,
    // and names that do not resolve. The second number of a pair is checked too, as in Index 1 -1.
    // An opened bracket still demands three components: after < 1, 1 the reader wants a float and
    // meets FLARE.
    const Case cases[] = {
        {"FLARE Heat 1 Count 3 FLARE", "Invalid keyword"},  // a keyword of another part
        {"SPARK Size 3 SPARK", "Invalid keyword"},         {"Speed 3", "Invalid keyword"},
        {"ANI Index 60 0 ANI", "Invalid ani kind"},        {"ANI Index 1 -1 ANI", "Invalid ani kind"},
        {"SPARK Count -4 SPARK", "Invalid spark count"},   {"FLARE Multiply -1 0 0 0 FLARE", "Invalid multiply count"},
        {"FLASH Type 5 FLASH", "Invalid flash type"},      {"SOUND Index 300 0 SOUND", "Invalid sound ID"},
        {"FLARE Color < 1, 1 FLARE", "Not a float"},       {"Particle \"nothing\" 1.0", "Particle not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string error;
        // Passing the pointer keeps ReadBody from failing on the very error this case expects.
        ReadBody(std::string(c.body) + "\nEFX", &error);
        // Only the start of the description is compared, so the rest of the report may change
        // without breaking the test.
        EXPECT_NE(error.find(std::string("Description: ") + c.description), std::string::npos) << error;
    }
}
