/*
 * Checks how the clock bitmap is shown under two alternating file names, and how such names are
 * recognised again. The fixture lays out the paths in a scratch folder; its tests write files
 * there, install the bitmap and look at which names exist, what they hold and when the old one
 * goes. The showing itself is a callback that records the file it was given. ScreenFiles splits
 * the same work into prepare and finish, and the last test feeds wallpaper texts to
 * NamesClockBitmap.
 */
#include "platform/desktop/AlternatingFile.h"
#include "platform/desktop/ScreenPieces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "DesktopTestSupport.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class AlternatingFileTest : public ::testing::Test {
protected:
    // The members are initialised in this order: scratch has to come before dir, and dir before
    // the paths built from it.
    test::Scratch scratch;
    const std::string dir = scratch.programDir();
    const std::string bitmap = dir + "Kuvelo.bmp";
    const std::string a = dir + "Kuvelo-a.bmp";
    const std::string b = dir + "Kuvelo-b.bmp";
    AlternatingFile names;

    // Returns the file handed to the callback, or an empty string if the callback was not called,
    // so comparing the result also proves the call.
    std::string Install()
    {
        std::string shown;
        names.install(bitmap, [&](const std::string& file) { shown = file; });
        return shown;
    }
};

TEST_F(AlternatingFileTest, AlternatesHardLinksAndRemovesTheOtherAfterShowing)
{
    WriteFile(bitmap, "minute 1");
    EXPECT_EQ(Install(), a);
    // Equivalent means the same file on disk, which tells a hard link from a copy with equal
    // contents.
    EXPECT_TRUE(fs::equivalent(a, bitmap));
    EXPECT_FALSE(fs::exists(b));

    WriteFile(bitmap, "minute 2");
    bool otherStillThere = false;
    std::string shown;
    names.install(bitmap, [&](const std::string& file) {
        shown = file;
        otherStillThere = fs::exists(a);
    });
    EXPECT_EQ(shown, b);
    EXPECT_TRUE(otherStillThere) << "the old name went while the desktop still showed it";
    EXPECT_TRUE(fs::equivalent(b, bitmap));
    EXPECT_FALSE(fs::exists(a));

    WriteFile(bitmap, "minute 3");
    EXPECT_EQ(Install(), a);
    EXPECT_EQ(ReadFile(a), "minute 3");
    EXPECT_FALSE(fs::exists(b));

    EXPECT_TRUE(names.installed());
    names.remove();
    EXPECT_FALSE(names.installed());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(bitmap));
    RemoveAlternates(bitmap);  // nothing left to remove is no fault
}

TEST_F(AlternatingFileTest, CopiesWhereLinkingFails)
{
    WriteFile(bitmap, "no links here");
    std::string shown;
    // A link function that reports failure forces the copy; the result then has the same contents
    // but is a file of its own.
    InstallAlternating(bitmap, [&](const std::string& file) { shown = file; },
                       [](const std::string&, const std::string&) { return false; });
    EXPECT_EQ(shown, a);
    EXPECT_FALSE(fs::equivalent(a, bitmap));
    EXPECT_EQ(ReadFile(a), "no links here");
}

TEST_F(AlternatingFileTest, AnAlternateThatIsALinkIsReplacedAndItsTargetKept)
{
    const HardLink systemLink = [](const std::string& from, const std::string& to) {
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        return !ec;
    };
    const HardLink noLinks = [](const std::string&, const std::string&) { return false; };
    // One round links and one copies. Both alternates start as symbolic links, so whichever is
    // chosen has to be replaced; writing through it would change elsewhere.txt.
    for (const HardLink& link : {systemLink, noLinks}) {
        const std::string precious = dir + "elsewhere.txt";
        WriteFile(precious, "the user's own words");
        fs::remove(a);
        fs::remove(b);
        fs::create_symlink(precious, a);
        fs::create_symlink(precious, b);
        WriteFile(bitmap, "minute 1");
        std::string shown;
        InstallAlternating(bitmap, [&](const std::string& file) { shown = file; }, link);
        EXPECT_EQ(ReadFile(shown), "minute 1");
        EXPECT_FALSE(fs::is_symlink(shown));
        EXPECT_EQ(ReadFile(precious), "the user's own words");
    }
}

TEST_F(AlternatingFileTest, BothLeftOverReplacesTheOlder)
{
    // A run that ended between linking and removing leaves both names.
    WriteFile(b, "older");
    WriteFile(a, "newer");
    // Two writes in a row can get the same time, so b is set 60 seconds back to make it clearly
    // the older.
    fs::last_write_time(b, fs::last_write_time(a) - std::chrono::seconds(60));
    WriteFile(bitmap, "now");
    EXPECT_EQ(Install(), b);
    EXPECT_EQ(ReadFile(b), "now");
    EXPECT_FALSE(fs::exists(a));
}

TEST_F(AlternatingFileTest, MissingBitmapIsShownUnderItsOwnName)
{
    // With no bitmap to link, the name shown is the bitmap's own, and the alternate already there
    // keeps its contents.
    WriteFile(a, "last minute");
    EXPECT_EQ(Install(), bitmap);
    EXPECT_EQ(ReadFile(a), "last minute");
    EXPECT_FALSE(fs::exists(b));
}

// The names in the folder.
std::set<std::string> Files(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(AlternatingFileTest, ScreenFilesKeepOnlyWhatTheScreensShowAndAlternateEveryMinute)
{
    WriteFile(bitmap, "BM");
    const QImage piece = test::PatternPicture(4, 3);
    ScreenFiles files;

    // Two screens, each its own piece; their names shown before stay until finish.
    std::vector<std::string> shown = files.prepare(bitmap, {piece, piece});
    EXPECT_EQ(shown, (std::vector<std::string>{dir + "Kuvelo-1-a.bmp", dir + "Kuvelo-2-a.bmp"}));
    files.finish();
    // Preparing again switches both screens from a to b. The a files have to last until finish,
    // which stands for the moment after the desktop took the new names.
    shown = files.prepare(bitmap, {piece, piece});
    EXPECT_EQ(shown, (std::vector<std::string>{dir + "Kuvelo-1-b.bmp", dir + "Kuvelo-2-b.bmp"}));
    EXPECT_TRUE(fs::exists(dir + "Kuvelo-1-a.bmp")) << "gone before the desktop was pointed away";
    files.finish();
    EXPECT_EQ(Files(dir), (std::set<std::string>{"Kuvelo.bmp", "Kuvelo-1.bmp", "Kuvelo-1-b.bmp", "Kuvelo-2.bmp",
                                                 "Kuvelo-2-b.bmp"}));

    // Both screens show the bitmap itself: linked once, the pieces gone.
    shown = files.prepare(bitmap, {QImage(), QImage()});
    EXPECT_EQ(shown, (std::vector<std::string>{a, a}));
    files.finish();
    EXPECT_EQ(Files(dir), (std::set<std::string>{"Kuvelo.bmp", "Kuvelo-a.bmp"}));

    // One screen left, with a piece of its own.
    shown = files.prepare(bitmap, {piece});
    files.finish();
    EXPECT_EQ(Files(dir), (std::set<std::string>{"Kuvelo.bmp", "Kuvelo-1.bmp", fs::path(shown[0]).filename().string()}));
    // Images of different formats compare as unequal, so the loaded file is brought to RGB32
    // first.
    EXPECT_EQ(QImage(QString::fromStdString(shown[0])).convertToFormat(QImage::Format_RGB32), piece);

    files.remove();
    EXPECT_EQ(Files(dir), (std::set<std::string>{"Kuvelo.bmp"}));
    EXPECT_FALSE(files.installed());
}

TEST(NamesClockBitmap, RecognisesTheNamesInEveryForm)
{
    const std::string dir = std::string("/home/u/") + test::kHostileName + "/";
    const auto uri = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    };
    // The text as a JSON string literal, quotes included.
    const auto literal = [](const std::string& text) {
        // QJsonDocument is built from an array or object, not from a bare string, so the text is
        // wrapped in an array and the two brackets are cut off again.
        const std::string array =
            QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact).toStdString();
        return array.substr(1, array.size() - 2);
    };
    // The folder name comes plain, percent-encoded and as a JSON string, so the check has to undo
    // each form. Several false rows miss by one detail: another folder, a longer name, the letter
    // c, screen 0.
    const struct {
        const char* name;
        std::string wallpaper;
        bool expected;
    } rows[] = {
        {"plain path", dir + "Kuvelo.bmp", true},
        {"alternate a", dir + "Kuvelo-a.bmp", true},
        {"alternate b", dir + "Kuvelo-b.bmp", true},
        {"file URI, percent-encoded", uri(dir + "Kuvelo-b.bmp"), true},
        {"GSettings record", "{\"picture-uri\":null,\"picture-uri-dark\":" + literal(uri(dir + "Kuvelo-a.bmp")) + "}",
         true},
        {"nested record", "{\"wallpapers\":[{\"params\":{\"Image\":" + literal(uri(dir + "Kuvelo-a.bmp")) + "}}]}",
         true},
        {"X11 record of a clock", "{\"pixmap\":4194305,\"clock\":" + literal(dir + "Kuvelo.bmp") + "}", true},
        {"X11 record", "{\"pixmap\":4194305}", false},
        {"user's wallpaper", "/home/u/Pictures/sea.jpg", false},
        {"same name elsewhere", "/home/u/Kuvelo.bmp", false},
        {"longer name", dir + "Kuvelo.bmp.old", false},
        {"other file in the directory", dir + "Kuvelo-c.bmp", false},
        {"a screen's piece under its alternate name", uri(dir + "Kuvelo-2-b.bmp"), true},
        {"no screen 0", dir + "Kuvelo-0-a.bmp", false},
        {"a piece in a folder below", dir + "x/Kuvelo-1-a.bmp", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NamesClockBitmap(row.wallpaper, dir), row.expected) << row.wallpaper;
    }
}

}  // namespace
}  // namespace kuvelo
