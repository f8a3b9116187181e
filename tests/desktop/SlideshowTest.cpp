// A GNOME background slideshow gives the picture of the moment.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/desktop/GSettingsDesktop.h"

using namespace kuvelo;

namespace {

TEST(SlideshowTest, ThePictureOfTheMomentRepeatsFromTheStartTime)
{
    const QTemporaryDir dir;
    const std::string xml = dir.path().toStdString() + "/show.xml";
    test::WriteFile(xml, R"(<background>
  <starttime><year>2026</year><month>12</month><day>22</day><hour>10</hour><minute>0</minute><second>0</second></starttime>
  <static><duration>600.0</duration><file>/pics/a.jpg</file></static>
  <transition type="overlay"><duration>60.0</duration><from>/pics/a.jpg</from><to>/pics/b.jpg</to></transition>
  <static><duration>540.0</duration><file><size width="1920" height="1080">/pics/b-1080.jpg</size><size width="3840" height="2160">/pics/b-2160.jpg</size></file></static>
</background>)");
    const QDate day(2026, 12, 22);
    struct Row {
        QTime at;
        const char* picture;
    };
    // One round lasts 600 + 60 + 540 = 1200 s. 10:10:30 is 630 s in, inside the transition, which
    // counts as its from picture; 10:12 is 720 s in, where the first listed size is taken. 10:20
    // is 1200 s and wraps to 0, and 9:00 lies three whole rounds before the start, so it wraps to
    // 0 as well.
    for (const Row& row : {Row{QTime(10, 0), "/pics/a.jpg"}, Row{QTime(10, 10, 30), "/pics/a.jpg"},
                           Row{QTime(10, 12), "/pics/b-1080.jpg"}, Row{QTime(10, 20), "/pics/a.jpg"},
                           Row{QTime(9, 0), "/pics/a.jpg"}})
        EXPECT_EQ(SlideshowPictureNow(xml, QDateTime(day, row.at)), row.picture) << row.at.toString().toStdString();

    // Elements left open and no duration: unreadable XML must give the same empty answer as a file
    // that does not exist.
    test::WriteFile(xml, "<background><static><file>/pics/a.jpg</file>");  // cut short
    EXPECT_EQ(SlideshowPictureNow(xml, QDateTime(day, QTime(10, 0))), "");
    EXPECT_EQ(SlideshowPictureNow(dir.path().toStdString() + "/missing.xml", QDateTime(day, QTime(10, 0))), "");
}

}  // namespace
