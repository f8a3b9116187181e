#include "platform/BitmapFileWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <random>

#include "TestFiles.h"
#include "platform/BitmapFile.h"
#include "platform/Error.h"

namespace kuvelo {
namespace {

using ::testing::Eq;
using ::testing::ThrowsMessage;

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A picture changed a few rectangles at a time, as the tick changes it, with
// what SaveBitmapFile makes of it to hold the writer's file to.
class BitmapFileWriterTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Odd widths, so every row carries padding.
    void start(int width, int height)
    {
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y + 11) % 256));
    }

    QRegion paintSomething()
    {
        QRegion changed;
        QPainter painter(&image);
        for (int i = 0; i < 3; ++i) {
            // Narrow and wide ones: a narrow change goes out row by row, a
            // wide one as whole rows.
            std::uniform_int_distribution<int> x(0, image.width() - 1), y(0, image.height() - 1), side(1, 9),
                wide(1, 30);
            const QRect r(x(random), y(random), wide(random), side(random));
            painter.fillRect(r, QColor::fromRgb(random() & 0xFFFFFF));
            // Reaching past the picture, as a hand's bounds may.
            changed += r.adjusted(-1, 0, 1, 0);
        }
        return changed;
    }

    std::string whole() const
    {
        SaveBitmapFile(image, path("whole.bmp"));
        return test::ReadFile(path("whole.bmp"));
    }

    QTemporaryDir dir;
    std::string file = path("Kuvelo.bmp");
    QImage image;
    std::mt19937 random{24};
};

TEST_F(BitmapFileWriterTest, ManyWritesOfChangedRowsEqualAWholeWriteByteForByte)
{
    BitmapFileWriter writer(file);
    start(37, 23);
    std::vector<ino_t> published;
    for (int tick = 0; tick < 60; ++tick) {
        SCOPED_TRACE(tick);
        QRegion changed = paintSomething();
        if (tick == 25)
            changed = {};  // not known: all of it
        if (tick == 40) {
            start(41, 19);  // a new size
            changed = {};
        }
        writer.write(image, changed);
        ASSERT_EQ(test::ReadFile(file), whole());
        published.push_back(inodeOf(file));
    }
    // Past the first two writes the same two files take turns: brought up to
    // date in place, not written anew.
    for (size_t tick = 2; tick < 25; ++tick)
        EXPECT_EQ(published[tick], published[tick - 2]) << tick;
    EXPECT_NE(published[1], published[0]);
}

TEST_F(BitmapFileWriterTest, AFileKnownByAnotherNameOrHeldOpenIsNeverWrittenInto)
{
    BitmapFileWriter writer(file);
    start(37, 23);
    writer.write(image, {});
    const std::string first = test::ReadFile(file);
    // A desktop shows it by a second name, which its backend failed to
    // remove; and a reader opened the name a moment before the next write.
    ASSERT_EQ(::link(file.c_str(), path("Kuvelo-a.bmp").c_str()), 0);
    const int reader = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    writer.write(image, paintSomething());
    std::string held(first.size(), '\0');
    EXPECT_EQ(::pread(reader, held.data(), held.size(), 0), ssize_t(held.size()));
    ::close(reader);
    EXPECT_EQ(held, first);
    for (int tick = 0; tick < 4; ++tick) {
        writer.write(image, paintSomething());
        EXPECT_EQ(test::ReadFile(file), whole());
    }
    EXPECT_EQ(test::ReadFile(path("Kuvelo-a.bmp")), first);
}

TEST_F(BitmapFileWriterTest, ACopyNotAsLeftIsWrittenWholeAndABlockedOneFallsBackToTheName)
{
    struct Row {
        const char* name;
        std::function<void(const std::string& copy)> disturb;
    };
    const Row rows[] = {
        {"replaced by another file of the same size",
         [](const std::string& copy) {
             const std::string bytes = test::ReadFile(copy);
             std::filesystem::remove(copy);
             test::WriteFile(copy, QByteArray::fromStdString(bytes));
         }},
        {"cut short", [](const std::string& copy) { ASSERT_EQ(::truncate(copy.c_str(), 60), 0); }},
        {"a link to somewhere else",
         [](const std::string& copy) {
             std::filesystem::remove(copy);
             std::filesystem::create_symlink("/dev/null", copy);
         }},
        {"gone", [](const std::string& copy) { std::filesystem::remove(copy); }},
        {"a folder that cannot be replaced",
         [](const std::string& copy) {
             std::filesystem::remove(copy);
             std::filesystem::create_directories(copy + "/inside");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BitmapFileWriter writer(file);
        start(37, 23);
        for (int tick = 0; tick < 2; ++tick)
            writer.write(image, paintSomething());
        // Copy 0 is the one the next write brings up to date.
        row.disturb(writer.copyPath(0));
        for (int tick = 0; tick < 3; ++tick) {
            writer.write(image, paintSomething());
            EXPECT_EQ(test::ReadFile(file), whole());
        }
        std::filesystem::remove_all(writer.copyPath(0));
    }
}

TEST_F(BitmapFileWriterTest, AFailedWriteRaisesTheNamesErrorAndTheNextStartsOver)
{
    const std::string folder = path("gone");
    const std::string inFolder = folder + "/Kuvelo.bmp";
    std::filesystem::create_directory(folder);
    BitmapFileWriter writer(inFolder);
    start(37, 23);
    writer.write(image, {});
    writer.write(image, paintSomething());
    std::filesystem::remove_all(folder);
    EXPECT_THAT([&] { writer.write(image, paintSomething()); },
                ThrowsMessage<Error>(Eq(inFolder + " に書き込めません")));
    EXPECT_THAT([&] { writer.write(QImage(), {}); }, ThrowsMessage<Error>(Eq(inFolder + " に書き込めません")));

    std::filesystem::create_directory(folder);
    // Given only this tick's change, as the caller knows no better.
    writer.write(image, paintSomething());
    EXPECT_EQ(test::ReadFile(inFolder), whole());
}

TEST_F(BitmapFileWriterTest, ReleaseAndTheEndLeaveOnlyThePublishedFile)
{
    start(37, 23);
    {
        BitmapFileWriter writer(file);
        for (int tick = 0; tick < 3; ++tick)
            writer.write(image, paintSomething());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{".Kuvelo-0.bmp", ".Kuvelo-1.bmp", "Kuvelo.bmp"}));
        writer.release();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kuvelo.bmp"});
        writer.write(image, paintSomething());
        EXPECT_EQ(test::ReadFile(file), whole());
        std::filesystem::remove(path("whole.bmp"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kuvelo.bmp"});
}

}  // namespace
}  // namespace kuvelo
