// Named constants: definition under identifier names, lookup without case, constants files.
#include "basic/files/constants.h"

#include <gtest/gtest.h>

#include "files_fixture.h"

namespace {

using namespace files_test;

TEST(Constants, NamesBecomeIdentifiersAndAreFoundWithoutCase)
{
    EXPECT_TRUE(Constants::Define("Ship-Speed max", 12.5f));
    float v = 0;
    EXPECT_TRUE(Constants::Find("ship_speed_MAX", v));
    EXPECT_EQ(v, 12.5f);
    EXPECT_FALSE(Constants::Find("Ship-Speed max", v)) << "only the identifier form is stored";
    EXPECT_FALSE(Constants::Find("never_defined", v));
}

TEST(ConstantsDeathTest, DefiningANameTwiceIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Constants::Define("TwiceDefined", 1);
    EXPECT_EXIT(Constants::Define("twicedefined", 2), testing::ExitedWithCode(3),
                "Constant \"twicedefined\" already defined");
}

TEST(Constants, FilesDefinePairsUntilEnd)
{
    LooseChain chain("constants_file");
    chain.Write("universe\\consts.ini",
                "// speeds\r\nCF_Speed 250\r\nCF_Ratio 0.75 CF_Big 16777216\r\nEND\r\nCF_After 1\r\n");
    Constants::LoadFile("Universe\\Consts.ini");
    float v = 0;
    ASSERT_TRUE(Constants::Find("cf_speed", v));
    EXPECT_EQ(v, 250.0f);
    ASSERT_TRUE(Constants::Find("CF_Ratio", v));
    EXPECT_EQ(v, 0.75f);
    EXPECT_FALSE(Constants::Find("CF_After", v)) << "nothing after end";
    Constants::LoadFile("universe\\no_such_file.ini");  // defines nothing, reports nothing

    // A constant reads back exactly through the readers, large whole numbers too.
    auto f = chain.OpenText("use.ini", "#CF_Big #CF_Ratio #cf_speed");
    EXPECT_EQ(f->ReadInt(), 16777216);
    EXPECT_EQ(f->ReadFloat(), 0.75f);
    EXPECT_EQ(f->ReadInt(), 250);

    // Without "end" the file ends the list; a value that is not a number is an input error.
    chain.Write("c2.ini", "CF_Last 3");
    Constants::LoadFile("c2.ini");
    EXPECT_TRUE(Constants::Find("CF_Last", v));
    const std::string text = InputErrorOf(chain, "bad.ini", "CF_Bad \"x\"", [](InFile& f) { Constants::ReadFile(f); });
    EXPECT_NE(text.find("Description: Not a float"), std::string::npos) << text;
}

}  // namespace
