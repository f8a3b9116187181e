// The words of the command line: what each asks for, and the mistakes.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace kuvelo;

namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, OnlyWordsOfItsOwnLeaveTheClock)
{
    EXPECT_FALSE(IsCommandLine({}));
    EXPECT_FALSE(IsCommandLine({"-session", "1234"}));
    EXPECT_TRUE(IsCommandLine({"--render", "x.png"}));
    EXPECT_TRUE(IsCommandLine({"stray"}));
    EXPECT_TRUE(IsShowRequest({"--show"}));
    EXPECT_FALSE(IsShowRequest({"--show", "x"}));
    EXPECT_FALSE(IsShowRequest({"-show"}));
}

TEST(CommandLineTest, ReadsEachRequest)
{
    const CommandLine render =
        ParseCommandLine({"--render", "out.BMP", "--theme", "うさぎ", "--time", "7:05", "--scale", "3", "--smooth"});
    ASSERT_EQ(render.action, Action::Render) << render.error;
    EXPECT_EQ(render.render.file, "out.BMP");
    EXPECT_EQ(render.render.theme, "うさぎ");
    EXPECT_EQ(render.render.hour, 7);
    EXPECT_EQ(render.render.minute, 5);
    EXPECT_EQ(render.render.style.scale, 3.0);
    EXPECT_TRUE(render.render.style.smooth);

    const CommandLine plain = ParseCommandLine({"--render=clock.png"});
    ASSERT_EQ(plain.action, Action::Render) << plain.error;
    EXPECT_FALSE(plain.render.hour.has_value());
    EXPECT_EQ(plain.render.style.scale, 1.0);
    EXPECT_FALSE(plain.render.style.smooth);

    const CommandLine check = ParseCommandLine({"--check", "a.hnd", "b c.hnd"});
    ASSERT_EQ(check.action, Action::Check);
    EXPECT_EQ(check.files, (std::vector<std::string>{"a.hnd", "b c.hnd"}));

    EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::Help);
    EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::Version);
}

TEST(CommandLineTest, MistakesAreUsageErrorsThatSayWhatIsWrong)
{
    struct Row {
        std::vector<std::string> words;
        const char* says;
    };
    for (const Row& row : std::initializer_list<Row>{
             {{"--bogus"}, "bogus"},
             {{"stray"}, "'stray'"},
             {{"--render"}, "render"},
             {{"--render", "clock.jpg"}, ".bmp か .png"},
             {{"--render", "a.png", "extra"}, "'extra'"},
             {{"--render", "a.png", "--time", "24:00"}, "'24:00'"},
             {{"--render", "a.png", "--time", "10:60"}, "'10:60'"},
             {{"--render", "a.png", "--time", "1008"}, "'1008'"},
             {{"--render", "a.png", "--time", "-1:00"}, "'-1:00'"},
             {{"--render", "a.png", "--scale", "0"}, "'0'"},
             {{"--render", "a.png", "--scale", "9"}, "'9'"},
             {{"--render", "a.png", "--scale", "2.5"}, "'2.5'"},
             {{"--render", "a.png", "--scale", " 2"}, "' 2'"},
             {{"--render", "a.png", "--theme", ""}, "--theme"},
             {{"--smooth"}, "--render と一緒"},
             {{"--check"}, "--check には"},
             {{"--check", "a.hnd", "--render", "b.png"}, "--check は"},
             {{"--check", "a.hnd", "--time", "1:00"}, "--check は"},
             {{"--show", "extra"}, "--show は"},
             {{"--render", "a.png", "--show"}, "--show は"},
         }) {
        const CommandLine line = ParseCommandLine(row.words);
        EXPECT_EQ(line.action, Action::Usage) << row.words.front();
        EXPECT_NE(line.error.find(row.says), std::string::npos) << line.error;
    }
}

}  // namespace
