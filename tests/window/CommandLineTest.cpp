// The words of the command line: what each asks for, and the mistakes.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace kuvelo;

namespace {

using Action = CommandLine::Action;

// IsCommandLine sorts the words before anything is parsed: false lets the clock start, true sends
// the words to be answered as a request. The test goes through both answers, then holds
// IsShowRequest to its single exact form.
TEST(CommandLineTest, OnlyWordsOfItsOwnLeaveTheClock)
{
    EXPECT_FALSE(IsCommandLine({}));
    // The session word takes the word after it as its value, so "1234" is not counted as a stray
    // word.
    EXPECT_FALSE(IsCommandLine({"-session", "1234"}));
    EXPECT_TRUE(IsCommandLine({"--render", "x.png"}));
    // A word that asks for nothing still counts as a command line. ParseCommandLine then turns
    // this same "stray" into a usage error, where otherwise the clock would open and the mistake
    // go unseen.
    EXPECT_TRUE(IsCommandLine({"stray"}));
    // Qt's own words reach Qt, with their values, in either form.
    for (const std::vector<std::string>& qt : std::vector<std::vector<std::string>>{
             {"-style", "Fusion"}, {"-style=Fusion"}, {"-stylesheet", "contrast.qss"}, {"-reverse"},
             {"-reverse", "-style", "Fusion", "-session", "1234"}, {"-platform", "xcb"}})
        EXPECT_FALSE(IsCommandLine(qt)) << qt.front();
    // Kuvelo's own --style, a Qt word without its value, or one beside a word of Kuvelo's are no clock.
    for (const std::vector<std::string>& own : std::vector<std::vector<std::string>>{
             {"--style", "zoom"}, {"-style"}, {"-reverse", "--render", "x.png"}, {"-stylesheet=", "--check"},
             {"-styles", "x"}})
        EXPECT_TRUE(IsCommandLine(own)) << own.front();
    EXPECT_TRUE(IsShowRequest({"--show"}));
    // One word more and it is no show request; ParseCommandLine refuses the same shape with a
    // message that starts at --show.
    EXPECT_FALSE(IsShowRequest({"--show", "x"}));
    EXPECT_FALSE(IsShowRequest({"-show"}));
}

// Each part parses one request and asserts its action first, since the fields below it mean
// something only for that action. A failed parse prints its own error.
TEST(CommandLineTest, ReadsEachRequest)
{
    // The ending is accepted in capitals and the name keeps them. An hour may have one digit:
    // "7:05" gives hour 7 and minute 5.
    const CommandLine render =
        ParseCommandLine({"--render", "out.BMP", "--theme", "うさぎ", "--time", "7:05", "--scale", "3", "--smooth"});
    ASSERT_EQ(render.action, Action::Render) << render.error;
    EXPECT_EQ(render.render.file, "out.BMP");
    EXPECT_EQ(render.render.theme, "うさぎ");
    EXPECT_EQ(render.render.hour, 7);
    EXPECT_EQ(render.render.minute, 5);
    // The scale is held as a floating-point number, yet only whole ones are taken from the words:
    // "3" reads as 3.0, while "2.5" is a usage error.
    EXPECT_EQ(render.render.style.scale, 3.0);
    EXPECT_TRUE(render.render.style.smooth);

    // The value may also be joined to its word by '='.
    const CommandLine plain = ParseCommandLine({"--render=clock.png"});
    ASSERT_EQ(plain.action, Action::Render) << plain.error;
    // Without --time the hour stays empty rather than 0, which would be read as midnight.
    EXPECT_FALSE(plain.render.hour.has_value());
    EXPECT_EQ(plain.render.style.scale, 1.0);
    EXPECT_FALSE(plain.render.style.smooth);

    // --size must come with --over, and the size, style, place and margin words only have a
    // meaning beside it.
    const CommandLine over = ParseCommandLine({"--render", "a.png", "--over", "写真.jpg", "--size", "1920x1080",
                                               "--style", "scaled", "--place", "top-right", "--margin", "0"});
    ASSERT_EQ(over.action, Action::Render);
    EXPECT_EQ(over.render.over, "写真.jpg");
    EXPECT_EQ(over.render.size, QSize(1920, 1080));
    EXPECT_EQ(over.render.overStyle, WallpaperStyle::Scaled);
    EXPECT_EQ(over.render.corner, ClockCorner::TopRight);
    // Zero is the smallest margin taken; "-1" is refused.
    EXPECT_EQ(over.render.margin, 0);

    // The words after --check are kept as files in the order given, and a space inside a word does
    // not split it.
    const CommandLine check = ParseCommandLine({"--check", "a.hnd", "b c.hnd"});
    ASSERT_EQ(check.action, Action::Check);
    EXPECT_EQ(check.files, (std::vector<std::string>{"a.hnd", "b c.hnd"}));

    EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::Help);
    EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::Version);
}

// File and theme names must come out byte for byte. Decoding them as UTF-8 on the way would
// replace the bytes that do not fit, and the name would no longer match the file on disk.
TEST(CommandLineTest, NamesKeepTheirBytesWhateverTheirCodePage)
{
    // Latin-1 "é", a code page 932 folder ("表", whose second byte is '\\'),
    // and a byte that no code page reads, beside UTF-8.
    for (const std::string name : {"o\xe9.bmp", "/tmp/\x95\x5c/r.bmp", "a\xff\xfe.png", "時計.bmp"}) {
        SCOPED_TRACE(name);
        const CommandLine render = ParseCommandLine({"--render", name, "--theme", "t\xe9"});
        ASSERT_EQ(render.action, Action::Render) << render.error;
        EXPECT_EQ(render.render.file, name);
        EXPECT_EQ(render.render.theme, "t\xe9");
        // The joined form cuts the name out of a longer word, so it is checked apart from the
        // separate form.
        EXPECT_EQ(ParseCommandLine({"--render=" + name}).render.file, name);
        EXPECT_EQ(ParseCommandLine({"--check", name, "h\xe9.hnd"}).files,
                  (std::vector<std::string>{name, "h\xe9.hnd"}));
    }
}

// Every row must end in Action::Usage with an error that holds the given fragment, often the
// refused value in its quotes, so the wording around it may change freely.
TEST(CommandLineTest, MistakesAreUsageErrorsThatSayWhatIsWrong)
{
    struct Row {
        std::vector<std::string> words;
        const char* says;
    };
    // Several rows sit just past a limit: "24:00" is one hour past 23 and "10:60" one minute past
    // 59. Others are right words in the wrong company, such as --smooth without --render, or
    // --show beside anything else.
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
             {{"--render", "a.png", "--over", "p.jpg"}, "--size WxH"},
             {{"--render", "a.png", "--over", "p.jpg", "--size", "0x600"}, "'0x600'"},
             {{"--render", "a.png", "--over", "p.jpg", "--size", "800x600", "--style", "fill"}, "'fill'"},
             {{"--render", "a.png", "--over", "p.jpg", "--size", "800x600", "--place", "left"}, "'left'"},
             {{"--render", "a.png", "--over", "p.jpg", "--size", "800x600", "--margin", "-1"}, "'-1'"},
             {{"--render", "a.png", "--size", "800x600"}, "--over と一緒"},
             {{"--over", "p.jpg"}, "--render と一緒"},
             {{"--show", "extra"}, "--show は"},
             {{"--render", "a.png", "--show"}, "--show は"},
         }) {
        const CommandLine line = ParseCommandLine(row.words);
        // EXPECT rather than ASSERT lets the remaining rows run after one fails.
        EXPECT_EQ(line.action, Action::Usage) << row.words.front();
        EXPECT_NE(line.error.find(row.says), std::string::npos) << line.error;
    }
}

}  // namespace
