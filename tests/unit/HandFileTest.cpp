/*
 * Checks how hand figures and theme names are parsed, from single tokens up to files on disk.
 * Tables of byte strings go straight to the parsers, while tests with a scratch directory use the
 * functions that take a path, for open failures, encodings and read-only files. Most figure tests
 * load over a known pattern and compare the whole array, which shows both the bytes stored and the
 * bytes left alone. The read-only tests put an inotify watch between writing the file and loading
 * it, so the events come from the load. Two encoding tests also look the listed names up through
 * TIniFile, as both must decode a name alike.
 */
#include "themes/HandFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <optional>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/TIniFile.h"
#include "TestFiles.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::ThrowsMessage;

// A figure whose every byte is known and none is the end code, so a test can
// see exactly which bytes a load wrote.
HandFigure knownFigure()
{
    HandFigure figure;
    // The values run from 1 to 100 and start over: index 99 holds 100, index 100 holds 1. They
    // stay below the end code 127 and fit a signed byte.
    for (size_t i = 0; i < figure.size(); ++i)
        figure[i] = static_cast<int8_t>(i % 100 + 1);
    return figure;
}

// Builds the figure expected after a load: the prefix replaces the first bytes and the rest keep
// the pattern of knownFigure(). An empty prefix therefore stands for an untouched figure. The
// prefix may not be longer than the figure.
HandFigure withPrefix(const std::vector<int>& prefix)
{
    HandFigure figure = knownFigure();
    for (size_t i = 0; i < prefix.size(); ++i)
        figure[i] = static_cast<int8_t>(prefix[i]);
    return figure;
}

// Takes the text from the message constant, so a table row needs to name just the token that fails
// to convert.
std::string notAnInteger(const std::string& token)
{
    return Error::format(msg::kNotAnInteger, token).what();
}

// Binary mode keeps CR LF and high bytes as given. The stream is a temporary that closes at the
// end of its statement, so a caller can chmod, watch or load the path at once. Writing a name
// again replaces the old content, which the UTF-16 test relies on in its second round.
std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Records whether anyone opens the file for writing while it is watched: the
// kernel reports how each open ended, whoever the caller is (root included).
class WriteOpenWatch {
public:
    // Non-blocking, so that the read in closes() fails once the queue is empty; otherwise it would
    // wait there for an event that may not come.
    explicit WriteOpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK))
    {
        // Read-only closes are watched too. Seeing one proves that the watch caught the load,
        // without which the absence of a write close would prove nothing.
        inotify_add_watch(fd_, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    }
    ~WriteOpenWatch() { close(fd_); }

    // The masks of the close events seen so far, or'ed together.
    uint32_t closes()
    {
        // The bytes are read through inotify_event pointers, so the buffer needs that type's
        // alignment.
        alignas(inotify_event) char buffer[4096];
        uint32_t seen = 0;
        // One read can return several events, and reading removes them from the queue: a second
        // call reports just what happened since the first.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                seen |= event->mask;
                // Events vary in length: len counts the name bytes that follow the fixed part.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int fd_;
};

TEST(ReadToken, SplitsAtCommasAndLineEnds)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> tokens;  // every token before the flag turns false
    };
    // A comma ends a token even when it is empty, so ",," gives two, and nothing follows the
    // second comma. An LF ends a token just when something came before it. A CR counts as
    // something although it is not stored, a tab does not: "\r\n" gives an empty token, "\t\n"
    // gives none.
    const Row rows[] = {
        {"commas", "a,b,c", {"a", "b", "c"}},
        {"nothing", "", {}},
        {"empty pieces between commas", ",,", {"", ""}},
        {"LF ends a token with content", "a\nb\n", {"a", "b"}},
        {"LF alone is skipped", "\n\na\n\n", {"a"}},
        {"CR LF ends even an empty token", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR alone separates nothing", "1\r2", {"12"}},
        {"control bytes are dropped anywhere", "4\t2\x01,\x1b", {"42"}},
        {"skipped bytes before the end give no token", "a,\t\n", {"a"}},
        {"spaces and high bytes are kept", " 6 \x95\x5c", {" 6 \x95\x5c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteSource source(row.bytes);
        std::vector<std::string> tokens;
        std::string token;
        while (ReadToken(source, token))
            tokens.push_back(token);
        EXPECT_EQ(tokens, row.tokens);
        // The call that returns false must also clear the token, or the caller would still hold
        // the previous one.
        EXPECT_EQ(token, "");
    }
}

TEST(ReadToken, DropsBytesPastTheMaximumButStillEndsTheLine)
{
    // The dropped bytes still set the mark, so the LF behind them ends the token.
    ByteSource source("abcdef\nxy,z");
    std::string token;
    // The bytes d, e and f are consumed and not left for the next call, which would otherwise
    // return "def" before "xy".
    ASSERT_TRUE(ReadToken(source, token, 3));
    EXPECT_EQ(token, "abc");
    ASSERT_TRUE(ReadToken(source, token, 3));
    EXPECT_EQ(token, "xy");
    ASSERT_TRUE(ReadToken(source, token, 3));
    EXPECT_EQ(token, "z");
    EXPECT_FALSE(ReadToken(source, token, 3));
}

TEST(LoadHandFigure, ReadsTheFileFormat)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<int> stored;       // bytes 0.. after the load; the rest keep their values
        // An empty string here is a real expectation, the empty token of "0,\r\n" or of data that
        // ends too early; no value at all means that the load must succeed.
        std::optional<std::string> token;  // the token of the conversion error, if one is raised
    };
    // Numbers are reduced to a signed byte before the end code is looked for: 383 - 256 and -129 +
    // 256 are both 127 and end the figure. Likewise 300 is stored as 44, -200 as 56 and 200 as
    // -56. A space before a number is accepted, one behind it is not. Of the 300 zeros and the 1,
    // the first 255 zeros remain, hence 0.
    const Row rows[] = {
        {"CR LF", "66,0,0,43,0\r\n127\r\n", {66, 0, 0, 43, 0, 127}, {}},
        {"LF", "66,0,0,43,0\n127\n", {66, 0, 0, 43, 0, 127}, {}},
        {"a space after each comma", "66, 0, 0, 43, 0, 127", {66, 0, 0, 43, 0, 127}, {}},
        {"a space before a comma", "66 ,0,0,43,0,127", {}, "66 "},
        {"a comma ending a CR LF line", "66,0,0,43,0,\r\n127\r\n", {66, 0, 0, 43, 0}, ""},
        {"a comma ending an LF line", "66,0,0,43,0,\n127\n", {66, 0, 0, 43, 0, 127}, {}},
        {"an empty CR LF line", "66\r\n\r\n127\r\n", {66}, ""},
        {"empty LF lines", "66\n\n\n127\n", {66, 127}, {}},
        {"hexadecimal", "$42,0,0,$2B,0,$7F", {66, 0, 0, 43, 0, 127}, {}},
        {"-129 and 383 end like 127", "1,-129,2", {1, 127}, {}},
        {"383", "1,383", {1, 127}, {}},
        {"low 8 bits as a signed byte", "300,-200,200,255,-1,$FFFFFFFF,127", {44, 56, -56, -1, -1, -1, 127}, {}},
        {"a short figure leaves the rest", "64,127", {64, 127}, {}},
        {"nothing behind the end code is read", "127\r\nnot a number", {127}, {}},
        {"a file ending before its end code", "5", {5}, ""},
        {"an empty file", "", {}, ""},
        {"a token is cut to 255 bytes", std::string(300, '0') + "1,127", {0, 127}, {}},
        {"a CR inside a number", "1\r2,127", {12, 127}, {}},
        {"a tab inside a number", "4\t2,127", {42, 127}, {}},
        {"a letter", "66,0x1,127", {66}, "0x1"},
        {"out of the 32-bit range", "66,4294967296,127", {66}, "4294967296"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HandFigure figure = knownFigure();
        if (row.token) {
            EXPECT_THAT([&] { LoadHandFigureFromBytes(row.bytes, figure); },
                        ThrowsMessage<Error>(Eq(notAnInteger(*row.token))));
        } else {
            EXPECT_NO_THROW(LoadHandFigureFromBytes(row.bytes, figure));
        }
        // Compared after an error as well: the bytes converted before the bad token stay stored.
        EXPECT_EQ(figure, withPrefix(row.stored));
    }
}

TEST(LoadHandFigure, StopsAtTheEndOfTheFigureWithoutAnEndCode)
{
    // The second array lies directly behind the figure, so a write past the end changes one of its
    // nines.
    struct Guarded {
        HandFigure figure;
        std::array<int8_t, 64> behind;
    } guarded{};
    guarded.behind.fill(9);
    std::string bytes;
    std::vector<int> codes;
    // The codes stay below 100, so no end code occurs and the figure's size alone can stop the
    // load.
    for (int i = 0; i < 2000; ++i) {
        codes.push_back(i % 100);
        bytes += std::to_string(i % 100) + ",";
    }
    LoadHandFigureFromBytes(bytes, guarded.figure);
    // Taking this slice needs kFigureSize to be at most the 2000 codes generated.
    EXPECT_EQ(guarded.figure, withPrefix(std::vector<int>(codes.begin(), codes.begin() + kFigureSize)));
    for (int8_t b : guarded.behind)
        EXPECT_EQ(b, 9);
}

TEST(LoadHandFigure, EmptyPathWritesTheBuiltInFigure)
{
    // With an empty path the built-in data is copied, and bytes of the figure beyond that data
    // keep their old values.
    for (const auto& builtin : {kBuiltinHourFigure, kBuiltinMinuteFigure}) {
        HandFigure figure = knownFigure();
        LoadHandFigure("", builtin, figure);
        EXPECT_EQ(figure, withPrefix(std::vector<int>(builtin.begin(), builtin.end())));
    }
}

TEST(LoadHandFigure, ReadsAReadOnlyFileWithoutOpeningItForWriting)
{
    kuvelo::test::ScratchDir dir;
    const std::string path = writeFile(dir, "MHand.hnd", "66,0,0,53,0\r\n127\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Must start after writeFile, whose own write close would otherwise be counted and fail the
    // last check.
    WriteOpenWatch watch(path);
    HandFigure figure = knownFigure();
    LoadHandFigure(path, kBuiltinHourFigure, figure);
    EXPECT_EQ(figure, withPrefix({66, 0, 0, 53, 0, 127}));
    const uint32_t closes = watch.closes();
    EXPECT_TRUE(closes & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(closes & IN_CLOSE_WRITE);
}

TEST(LoadHandFigure, AFileThatCannotBeOpenedLeavesTheFigure)
{
    kuvelo::test::ScratchDir dir;
    // The second path is the directory itself. It must be reported as a file that cannot be
    // opened, not read as an empty one, which would give the conversion error.
    for (const std::string& path : {dir.filePath("missing.hnd").toStdString(), dir.path().toStdString(),
                                    dir.filePath("ファイル 名.hnd").toStdString()}) {
        SCOPED_TRACE(path);
        HandFigure figure = knownFigure();
        EXPECT_THAT([&] { LoadHandFigure(path, kBuiltinHourFigure, figure); },
                    ThrowsMessage<Error>(Eq("ファイル " + path + " は開けません")));
        // A named file that cannot be opened does not fall back to the built-in figure.
        EXPECT_EQ(figure, knownFigure());
    }
}

TEST(LoadHandFigure, AnErrorInTheFileKeepsWhatWasStored)
{
    kuvelo::test::ScratchDir dir;
    const std::string path = writeFile(dir, "HHand.hnd", "66,0,0,43,0,\r\n127\r\n");
    HandFigure figure = knownFigure();
    EXPECT_THROW(LoadHandFigure(path, kBuiltinHourFigure, figure), Error);
    // The comma before CR LF makes an empty sixth token, so the error comes with five bytes
    // stored. They are not rolled back: a caller that needs the old figure must keep a copy.
    EXPECT_EQ(figure, withPrefix({66, 0, 0, 43, 0}));
}

TEST(ThemeNames, ListsSectionHeadersInFileOrder)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
    };
    // A name is what follows the leading bracket, less the last byte of the token, whatever that
    // byte is. "[Hello,World]" is cut at the comma to "[Hello" and gives "Hell"; "[Bird] " loses
    // its space and keeps the bracket. The bracket must be the first byte, and just the exact
    // spelling "Default" is left out.
    const Row rows[] = {
        {"several sections, Default left out",
         "[Default]\r\nSectName=Bird\r\nClockMode=0\r\n[Bird]\r\nPaName=bird.bmp\r\n\r\n[Cloud]\r\nHX=64\r\n",
         {"Bird", "Cloud"}},
        {"a duplicate once", "[Bird]\r\n[Cloud]\r\n[Bird]\r\n", {"Bird", "Cloud"}},
        {"letter case counts", "[default]\r\n[DEFAULT]\r\n[bird]\r\n[Bird]\r\n", {"default", "DEFAULT", "bird", "Bird"}},
        {"a comma in a header", "[Hello,World]\r\n", {"Hell"}},
        {"a space after the bracket", "[Bird] \r\n", {"Bird]"}},
        {"an indented header", "  [Indented]\r\n[Bird]\r\n", {"Bird"}},
        {"brackets inside values", "Key=[x]\r\nOther=[y]\r\n", {}},
        {"LF line ends, no final line end", "[A]\n[B]", {"A", "B"}},
        {"an empty header", "[]\r\n[A]\r\n", {"", "A"}},
        {"a lone bracket", "[\r\n", {""}},
        {"nothing", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ThemeNamesFromBytes(row.bytes), row.names);
    }
}

TEST(ThemeNames, ReadsAReadOnlyFileWithoutOpeningItForWriting)
{
    kuvelo::test::ScratchDir dir;
    const std::string path = writeFile(dir, "Env.ini", "[Default]\r\nSectName=時計\r\n[時計]\r\nHX=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    WriteOpenWatch watch(path);
    EXPECT_EQ(ThemeNamesFromFile(path), std::vector<std::string>{"時計"});
    const uint32_t closes = watch.closes();
    EXPECT_TRUE(closes & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(closes & IN_CLOSE_WRITE);
}

TEST(ThemeNames, TakesAFileThatIsNoUtf8AsCodePage932)
{
    kuvelo::test::ScratchDir dir;
    // 時計表 in code page 932; its last byte 0x5C is a backslash on its own.
    const std::string path = writeFile(dir, "Env.ini", "[Default]\r\n[\x8e\x9e\x8c\x76\x95\x5c]\r\n[Bird]\r\n");
    // Names are returned in UTF-8, so the six bytes of the first header come back as nine.
    EXPECT_EQ(ThemeNamesFromFile(path), (std::vector<std::string>{"時計表", "Bird"}));
}

TEST(ThemeNames, AFileInNeitherCodePageReadsEachNameAsTheSettingsDo)
{
    // A stray byte, a code page 932 name, and one written since in UTF-8.
    kuvelo::test::ScratchDir dir;
    // The byte 0xFF is valid in neither encoding, so the file as a whole cannot settle the
    // question and each name has to be decoded by itself.
    const std::string path = writeFile(dir, "Env.ini", "; \xff\r\n[\x8e\x9e\x8c\x76]\r\nk=1\r\n[猫]\r\nk=2\r\n");
    const std::vector<std::string> names = ThemeNamesFromFile(path);
    EXPECT_EQ(names, (std::vector<std::string>{"時計", "猫"}));
    // Each name listed finds its section.
    const TIniFile ini(path);
    // The values of k number the sections in file order: names[0] must read 1 and names[1] must
    // read 2. A name decoded otherwise than TIniFile matches it would miss its section.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ini.ReadString(names[i], "k", ""), std::to_string(i + 1)) << names[i];
}

TEST(ThemeNames, AUtf16FileListsItsNamesAsTheSettingsReadThem)
{
    kuvelo::test::ScratchDir dir;
    for (const bool big : {false, true}) {
        // The byte order mark has to agree with the order of the text: FE FF for big-endian, FF FE
        // for little-endian.
        const std::string path = writeFile(dir, "Env.ini", std::string(big ? "\xfe\xff" : "\xff\xfe") +
                                                              Utf8ToUtf16("[Default]\r\n[時計]\r\nk=1\r\n[Bird]\r\n", big));
        EXPECT_EQ(ThemeNamesFromFile(path), (std::vector<std::string>{"時計", "Bird"})) << big;
        EXPECT_EQ(TIniFile(path).ReadString("時計", "k", ""), "1");
    }
}

TEST(ThemeNames, AFileThatCannotBeOpenedGivesNoNames)
{
    kuvelo::test::ScratchDir dir;
    // Unlike LoadHandFigure, which throws here, a missing file simply lists nothing.
    EXPECT_TRUE(ThemeNamesFromFile(dir.filePath("Env.ini").toStdString()).empty());
}

TEST(ThemeNames, IsUnseenNameComparesBytes)
{
    // Neither letter case nor a trailing space is evened out, and with an empty list even the
    // empty name is unseen.
    const std::vector<std::string> names = {"Bird", "時計"};
    EXPECT_FALSE(IsUnseenName(names, "Bird"));
    EXPECT_FALSE(IsUnseenName(names, "時計"));
    EXPECT_TRUE(IsUnseenName(names, "bird"));
    EXPECT_TRUE(IsUnseenName(names, "Bird "));
    EXPECT_TRUE(IsUnseenName({}, ""));
}

}  // namespace
}  // namespace kuvelo
