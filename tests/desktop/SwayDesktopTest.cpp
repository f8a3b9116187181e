#include "platform/desktop/SwayDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include <unistd.h>

#include "DesktopTestSupport.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "MachineDeadline.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// Bounds both a single run of grim and the whole polling in ScreenshotWhen.
const int kWaitMs = kuvelo::test::MachineDeadlineMs(5000);
// A loaded machine can take several seconds to bring sway to its first frame.
const int kStartMs = kuvelo::test::MachineDeadlineMs(30000);
// The size WriteConfig gives HEADLESS-1, and the one ClockAtCentre requires of a shot.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// sway refuses to run as root; the tests give it the nobody account.
constexpr uid_t kNobody = 65534;

// A directory name that sway's command parser and its wordexp would both
// misread: quotes, a command substitution, a variable, separators, two
// spaces and non-ASCII letters. (A newline sway cannot carry at all.)
const char* const kSwayHostileName = "it's \"q\" $(touch pwned) `id` $HOME a;b,c  d \\ 時計 ü";

TEST(SwayBackgroundCommands, GiveBackWhatTheConfigurationSets)
{
    const QString bare = QStringLiteral("output * bg #3f3f3f solid_color");
    const struct {
        const char* name;
        const char* config;
        QStringList commands;
    } rows[] = {
        {"solid colour", "output * bg #336699 solid_color\n", {"output * bg #336699 solid_color"}},
        {"picture with fallback colour, 'background'", "  output * background ~/a.png fill #102030\n",
         {"output * background ~/a.png fill #102030"}},
        {"quoted path kept as written", "output * bg \"/home/u/my pics/it's.png\" center\n",
         {"output * bg \"/home/u/my pics/it's.png\" center"}},
        {"unquoted path of several words", "output * bg /home/u/my pic.png stretch\n",
         {"output * bg /home/u/my pic.png stretch"}},
        {"among other settings", "output HDMI-A-1 resolution 1920x1080 bg $wall fit pos 0 0\n",
         {bare, "output HDMI-A-1 bg $wall fit"}},
        {"block", "output \"Dell U2415\" {\n  mode 1920x1200\n  bg /w.png tile\n}\noutput * bg /x.png fill\n",
         {"output \"Dell U2415\" bg /w.png tile", "output * bg /x.png fill"}},
        {"continued line", "output * \\\n  bg /w.png fill\n", {"output * bg /w.png fill"}},
        {"comments and other commands", "# output * bg /no.png fill\nset $w /w.png\nbindsym a exec bg x fill\n",
         {bare}},
        {"no mode is no background", "output * bg /w.png\n", {bare}},
        {"none at all", "", {bare}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SwayBackgroundCommands(QString::fromUtf8(row.config), qRgb(0x3f, 0x3f, 0x3f)), row.commands);
    }
    EXPECT_EQ(SwayBackgroundCommands(QString(), qRgb(0, 0, 0)), QStringList{"output * bg #000000 solid_color"});
}

// An empty result is the refusal. A name that can be sent comes back wrapped in double quotes,
// ready to stand in a command.
TEST(SwayFileArgument, ControlCharactersAreNotSent)
{
    EXPECT_EQ(SwayFileArgument("/a\nb/K.bmp"), QByteArray());
    EXPECT_EQ(SwayFileArgument("/a\tb/K.bmp"), QByteArray());
    EXPECT_EQ(SwayFileArgument("/a/K-a.bmp"), "\"/a/K-a.bmp\"");
}

// A headless sway of its own, as nobody where the tests run as root, with a
// scratch HOME and XDG_RUNTIME_DIR; grim takes its screenshots.
class HeadlessSway {
public:
    HeadlessSway(const std::string& root, const QString& config) : root_(root)
    {
        fs::create_directories(home());
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        WriteConfig(config);
        Own(root_);

        process_.setProgram(QStringLiteral("sway"));
        process_.setArguments({QStringLiteral("-c"), QString::fromStdString(configFile())});
        Wrap(process_);
        process_.setProcessEnvironment(Environment());
        // Where a command substitution would run, its traces would land.
        process_.setWorkingDirectory(QString::fromStdString(home()));
        process_.setStandardOutputFile(QString::fromStdString(root_ + "/sway.log"));
        process_.setStandardErrorFile(QString::fromStdString(root_ + "/sway.log"));
        test::EndsWithTheTest(process_);
        process_.start();
        const QDeadlineTimer deadline(kStartMs);
        while (socket_.empty() && !deadline.hasExpired()) {
            for (const auto& entry : fs::directory_iterator(runtime()))
                if (entry.path().filename().string().starts_with("sway-ipc."))
                    socket_ = entry.path().string();
            QThread::msleep(20);
        }
        // The socket is there before the first frame: wait for one.
        while (!deadline.hasExpired() && Screenshot().isNull())
            QThread::msleep(50);
    }

    // The tests hold this object as a local, so it is destroyed before the fixture's members and
    // the scratch folder still exists while sway is being stopped.
    ~HeadlessSway() { test::Stop(process_); }

    const std::string& socket() const { return socket_; }
    // Also right under setpriv, which replaces itself with sway and keeps the process number.
    qint64 pid() const { return process_.processId(); }
    std::string home() const { return root_ + "/home"; }
    std::string configFile() const { return root_ + "/config"; }

    // May be called again while sway runs; the new text then counts only after a reload command.
    // The fixed lines go first and the caller's lines follow them.
    void WriteConfig(const QString& config)
    {
        // No Xwayland: it is not needed and only slows the start.
        test::WriteFile(configFile(), ("xwayland disable\noutput HEADLESS-1 resolution " + QString::number(kWidth) +
                                       "x" + QString::number(kHeight) + "\n" + config)
                                          .toUtf8());
        // Readable by everyone, because a configuration written again later does not go through
        // Own.
        fs::permissions(configFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                          fs::perms::group_read);
    }

    // Gives sway's JSON reply as raw bytes, or an empty array when the request fails, so a search
    // for "true" in it fails too.
    QByteArray Command(const QString& command)
    {
        return SwayRequest(socket_, SwayMessage::RunCommand, command.toUtf8()).value_or(QByteArray());
    }

    // Returns a null image when grim cannot be run, takes too long or reports an error. Before
    // sway's first frame that is expected, and the constructor simply tries again.
    QImage Screenshot()
    {
        const QString file = QString::fromStdString(runtime() + "/shot.png");
        // Without this, a failed run could leave the previous picture to be taken for a new one.
        QFile::remove(file);
        QProcess grim;
        grim.setProgram(QStringLiteral("grim"));
        grim.setArguments({file});
        Wrap(grim);
        grim.setProcessEnvironment(Environment());
        grim.start();
        if (!grim.waitForFinished(kWaitMs) || grim.exitCode() != 0)
            return {};
        // QImage compares unequal across formats, so shots, clock and test patterns must share
        // this one for == to compare pixels.
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The screenshot once it satisfies done, or the last one at the deadline.
    QImage ScreenshotWhen(const std::function<bool(const QImage&)>& done)
    {
        const QDeadlineTimer deadline(kWaitMs);
        QImage shot;
        // Takes at least one shot. done is never given a null image, but the returned shot can be
        // null if the last attempt failed.
        do {
            shot = Screenshot();
            if (!shot.isNull() && done(shot))
                break;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return shot;
    }

    // Makes path (and what it holds) the property of sway's user.
    static void Own(const std::string& path)
    {
        // Only root may give files away; without root, sway runs as the same user as the tests and
        // owns them already.
        if (::geteuid() != 0)
            return;
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
        if (!fs::is_directory(path))
            return;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            // Changes a symbolic link itself and not its target, which may lie outside the scratch
            // folder.
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        }
    }

private:
    std::string runtime() const { return root_ + "/run"; }

    // As root, "sway -c config" becomes "setpriv --reuid=65534 --regid=65534 --clear-groups sway
    // -c config". The numbers repeat kNobody and must change along with it.
    static void Wrap(QProcess& process)
    {
        if (::geteuid() != 0)
            return;
        QStringList arguments{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), process.program()};
        // The old program name is already in the list, so the program can be replaced after this.
        process.setArguments(arguments + process.arguments());
        process.setProgram(QStringLiteral("setpriv"));
    }

    // Built from nothing, so that no variable of the tester's own session, such as its display or
    // sway socket, reaches sway or grim.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home() + "/.config"));
        // Each root has its own runtime directory, so two sways can run side by side and both use
        // the display name wayland-1.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime()));
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        // Draws in software, so the tests need no graphics device.
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        // Meant for grim. sway names its display itself, and in a fresh runtime directory
        // wayland-1 is the first name it tries.
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
        return environment;
    }

    std::string root_;
    QProcess process_;
    std::string socket_;
};

// What sway has started, known by the working directory it inherits (sway
// leaves it no parent to be known by): its swaybg, and one it is starting.
// sway forks a new swaybg before it answers the command that asks for one,
// so a background command shows here by the time its reply is in.
std::set<int> StartedBy(const HeadlessSway& sway)
{
    // Holds process numbers and not a count, so that one swaybg replaced by another shows as a
    // difference.
    std::set<int> started;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        // Entries that are not processes, such as "self", give 0 and are passed over.
        const int pid = std::atoi(entry.path().filename().c_str());
        // A process that ends meanwhile, or may not be read, only sets error and yields an empty
        // path, which matches nothing.
        if (pid > 0 && pid != sway.pid() && fs::read_symlink(entry.path() / "cwd", error) == sway.home())
            started.insert(pid);
    }
    return started;
}

// The swaybg processes sway has started.
int SwaybgCount(const std::string& directory)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        // comm ends in a newline, hence the trimming. A child that sway has forked but that has
        // not yet become swaybg still bears sway's name and is not counted here, unlike in
        // StartedBy.
        if (QByteArray::fromStdString(test::ReadFile(entry.path().string() + "/comm")).trimmed() == "swaybg" &&
            fs::read_symlink(entry.path() / "cwd", error) == directory)
            ++count;
    }
    return count;
}

// Holds the clock and its bitmap. The program folder lies inside the root that the tests give to
// HeadlessSway, so Own passes it to sway's user together with the rest.
class SwayDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        // sway's user reads the clock from here.
        fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(programDir);
        ASSERT_TRUE(clock.save(QString::fromStdString(bitmap), "BMP"));
    }

    // Whether the clock stands at its own size at the centre, black around it.
    bool ClockAtCentre(const QImage& shot) const
    {
        const int left = (shot.width() - clock.width()) / 2;
        const int top = (shot.height() - clock.height()) / 2;
        // The size is tested first, since a null or wrongly sized shot would make the pixel reads
        // fall outside the image. One pixel just beyond the top left corner and one just beyond
        // the bottom right stand for the black surround.
        if (shot.size() != QSize(kWidth, kHeight) || shot.pixel(left - 1, top - 1) != qRgb(0, 0, 0) ||
            shot.pixel(left + clock.width(), top + clock.height()) != qRgb(0, 0, 0))
            return false;
        return shot.copy(left, top, clock.width(), clock.height()) == clock.convertToFormat(QImage::Format_RGB32);
    }

    // Members are initialised in the order they are declared: programDir needs scratch, and bitmap
    // needs programDir.
    test::Scratch scratch;
    const std::string programDir = scratch.path() + "/sway/" + kSwayHostileName + "/";
    const std::string bitmap = programDir + "Kuvelo.bmp";
    const QImage clock = test::TwoColourClock();
};

TEST_F(SwayDesktopTest, ClockCentredWhileUpAndTheUsersBackgroundBackAfter)
{
    const struct {
        const char* name;
        const char* config;
        std::optional<QRgb> corner;  // once shown; none: the first frame is all
    } rows[] = {
        {"a colour", "output * bg #336699 solid_color\n", qRgb(0x33, 0x66, 0x99)},
        // sway's bare output: grey before 1.10; black from 1.10 on, where
        // sway runs a swaybg of its own all the same.
        {"no background line", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A sway of its own each: a socket the one before left would be taken.
        const std::string root = scratch.path() + "/sway/" + std::to_string(&row - rows);
        HeadlessSway sway(root, QString::fromUtf8(row.config));
        ASSERT_FALSE(sway.socket().empty());
        const QImage before =
            sway.ScreenshotWhen([&](const QImage& shot) { return !row.corner || shot.pixel(5, 5) == *row.corner; });
        before.save(QString::fromStdString(root + "/before.png"));
        ASSERT_TRUE(!row.corner || before.pixel(5, 5) == *row.corner);

        SwayDesktop desktop(sway.socket());
        const std::string wallpaper = desktop.currentWallpaper();
        EXPECT_NE(wallpaper, "");
        desktop.install(bitmap);
        const QImage up = sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); });
        up.save(QString::fromStdString(root + "/clock-up.png"));
        EXPECT_TRUE(ClockAtCentre(up)) << "see " << root << "/clock-up.png";

        desktop.restore(wallpaper);
        const QImage after = sway.ScreenshotWhen([&](const QImage& shot) { return shot == before; });
        after.save(QString::fromStdString(root + "/after.png"));
        EXPECT_TRUE(after == before) << "see " << root << "/before.png and after.png";
        EXPECT_FALSE(fs::exists(programDir + "Kuvelo-a.bmp"));
        EXPECT_FALSE(fs::exists(sway.home() + "/pwned"));
        EXPECT_EQ(SwaybgCount(sway.home()), 1);
    }
}

// The bytes e9 and e0 are Latin-1 letters and not valid UTF-8 here, so the path would not survive
// a trip through QString.
TEST_F(SwayDesktopTest, AFolderNamedInAnotherEncodingReachesSwayAsItsBytes)
{
    // By its bytes throughout: Qt's names for it would be another folder's.
    const test::BytesFolder latin1(scratch.path() + "/sway/caf\xe9 d\xe9j\xe0/");
    const std::string& latin1Dir = latin1.path;
    // The standard library passes the bytes on unchanged, and the copy is made before the
    // HeadlessSway so that Own reaches it.
    fs::copy_file(bitmap, latin1Dir + "Kuvelo.bmp");
    HeadlessSway sway(scratch.path() + "/sway", QStringLiteral("output * bg #336699 solid_color\n"));
    ASSERT_FALSE(sway.socket().empty());
    SwayDesktop desktop(sway.socket());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(latin1Dir + "Kuvelo.bmp");
    EXPECT_TRUE(ClockAtCentre(sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));
    desktop.restore(wallpaper);
}

TEST_F(SwayDesktopTest, AUsersPictureWithoutAColourComesBackExactlyAndAWholeScreenPictureShowsOneToOne)
{
    // Scaled to fill by swaybg, the picture's edge rows blend with the
    // colour painted under it: none, as the user's line gives none.
    const std::string wall = scratch.path() + "/sway/wall.png";
    ASSERT_TRUE(test::PatternPicture(300, 200).save(QString::fromStdString(wall)));
    HeadlessSway sway(scratch.path() + "/sway",
                      QStringLiteral("output * bg %1 fill\n").arg(QString::fromUtf8(SwayFileArgument(wall))));
    ASSERT_FALSE(sway.socket().empty());
    // Neither of sway's bare colours (grey before 1.10, black since).
    const auto shown = [](const QImage& shot) {
        return shot.pixel(5, 5) != qRgb(0x3f, 0x3f, 0x3f) && shot.pixel(5, 5) != qRgb(0, 0, 0);
    };
    const QImage before = sway.ScreenshotWhen(shown);
    ASSERT_TRUE(shown(before));

    SwayDesktop desktop(sway.socket());
    const std::string wallpaper = desktop.currentWallpaper();
    const std::optional<UserWallpaper> users = desktop.usersWallpaper(wallpaper);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->picture, wall);
    EXPECT_EQ(users->style, WallpaperStyle::Zoom);
    desktop.install(bitmap);
    EXPECT_TRUE(ClockAtCentre(sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));

    // The next minute over the user's wallpaper: the screen's picture as it is.
    const QImage screen = test::PatternPicture(kWidth, kHeight);
    ASSERT_TRUE(screen.save(QString::fromStdString(bitmap), "BMP"));
    ClockPicture whole(bitmap, screen);
    whole.wholeScreen = true;
    whole.monitors = {QRect(0, 0, kWidth, kHeight)};
    desktop.install(whole);
    const QImage up = sway.ScreenshotWhen([&](const QImage& shot) { return shot == screen; });
    up.save(QString::fromStdString(scratch.path() + "/whole-up.png"));
    EXPECT_TRUE(up == screen) << "see " << scratch.path() << "/whole-up.png";

    desktop.restore(wallpaper);
    const QImage after = sway.ScreenshotWhen([&](const QImage& shot) { return shot == before; });
    after.save(QString::fromStdString(scratch.path() + "/after.png"));
    EXPECT_TRUE(after == before) << "see " << scratch.path() << "/after.png";
    for (const auto& entry : fs::directory_iterator(programDir))
        EXPECT_EQ(entry.path().filename(), "Kuvelo.bmp");
    EXPECT_EQ(SwaybgCount(sway.home()), 1);
}

// The field around a picture of the user's that names no colour is what
// sway shows there: its bare colour, which sway 1.10 changed.
TEST_F(SwayDesktopTest, AUsersCentredPictureWithoutAColourStandsOnWhatSwayShowsAroundIt)
{
    const std::string wall = scratch.path() + "/sway/wall.png";
    const QImage picture = test::PatternPicture(300, 200);
    ASSERT_TRUE(picture.save(QString::fromStdString(wall)));
    HeadlessSway sway(scratch.path() + "/sway",
                      QStringLiteral("output * bg %1 center\n").arg(QString::fromUtf8(SwayFileArgument(wall))));
    ASSERT_FALSE(sway.socket().empty());
    const QPoint corner((kWidth - picture.width()) / 2, (kHeight - picture.height()) / 2);
    const auto shown = [&](const QImage& shot) { return shot.pixel(corner + QPoint(7, 5)) == picture.pixel(7, 5); };
    const QImage before = sway.ScreenshotWhen(shown);
    ASSERT_TRUE(shown(before));

    SwayDesktop desktop(sway.socket());
    EXPECT_EQ(desktop.usersWallpaper(desktop.currentWallpaper()),
              (UserWallpaper{wall, WallpaperStyle::Centred, before.pixel(5, 5)}));
}

// The screen picture covers the bounding box of both outputs, and each output must show just the
// part that lies under its own rectangle.
TEST_F(SwayDesktopTest, EachOutputShowsItsOwnPartOfAWholeScreenPicture)
{
    HeadlessSway sway(scratch.path() + "/sway", QStringLiteral("output * bg #336699 solid_color\n"));
    ASSERT_FALSE(sway.socket().empty());
    // A second output, smaller: the two do not fill their bounding box.
    ASSERT_TRUE(sway.Command(QStringLiteral("create_output")).contains("true"));
    ASSERT_TRUE(sway.Command(QStringLiteral("output HEADLESS-2 resolution 320x240")).contains("true"));
    // The box is 960x480: 640x480 and, to its right, 320x240. The rest of the right-hand strip
    // belongs to no output.
    const auto both = [](const QImage& shot) { return shot.size() == QSize(kWidth + 320, kHeight); };
    ASSERT_TRUE(both(sway.ScreenshotWhen(both)));

    SwayDesktop desktop(sway.socket());
    const std::string wallpaper = desktop.currentWallpaper();
    const QImage screen = test::PatternPicture(kWidth + 320, kHeight);
    ClockPicture whole(bitmap, screen);
    whole.wholeScreen = true;
    // The rectangles are asked of sway and not written out, since sway chooses where the second
    // output goes.
    for (const SwayOutput& output : SwayOutputs(sway.socket()))
        whole.monitors.push_back(output.pixels);
    ASSERT_EQ(whole.monitors.size(), 2u);
    desktop.install(whole);
    // grim shows the outputs' bounding box (here from 0,0), black where no output is.
    const auto piecesShown = [&](const QImage& shot) {
        // The size check comes first, because copying a rectangle that reaches past the shot would
        // fill in pixels that were never on screen.
        for (const QRect& monitor : whole.monitors)
            if (!both(shot) || shot.copy(monitor) != screen.copy(monitor))
                return false;
        return true;
    };
    const QImage up = sway.ScreenshotWhen(piecesShown);
    up.save(QString::fromStdString(scratch.path() + "/two-outputs.png"));
    EXPECT_TRUE(piecesShown(up)) << "see " << scratch.path() << "/two-outputs.png";

    desktop.restore(wallpaper);
    // Looks at both outputs, since a restore that reached only one would leave its part of the
    // picture on the other.
    const auto blueShown = [&](const QImage& shot) {
        for (const QRect& monitor : whole.monitors)
            if (!both(shot) || shot.pixel(monitor.topLeft() + QPoint(5, 5)) != qRgb(0x33, 0x66, 0x99))
                return false;
        return true;
    };
    EXPECT_TRUE(blueShown(sway.ScreenshotWhen(blueShown)));
    for (const auto& entry : fs::directory_iterator(programDir))
        EXPECT_EQ(entry.path().filename(), "Kuvelo.bmp");
}

TEST(SwayUsersWallpaper, TheLastBackgroundAsAPictureInItsStyleOrAColour)
{
    const struct {
        const char* command;
        std::optional<UserWallpaper> wallpaper;
    } rows[] = {
        {"output * bg #336699 solid_color", UserWallpaper{{}, WallpaperStyle::None, qRgb(0x33, 0x66, 0x99)}},
        {"output * bg /w/a.png fill #102030", UserWallpaper{"/w/a.png", WallpaperStyle::Zoom, qRgb(0x10, 0x20, 0x30)}},
        {"output * background \"/w/my pic's.png\" fit", UserWallpaper{"/w/my pic's.png", WallpaperStyle::Scaled, qRgb(0x3f, 0x3f, 0x3f)}},
        {"output HDMI-A-1 bg /w/my\\ pic.png stretch", UserWallpaper{"/w/my pic.png", WallpaperStyle::Stretched, qRgb(0x3f, 0x3f, 0x3f)}},
        {"output * bg rel.png center #000000", UserWallpaper{"/conf/rel.png", WallpaperStyle::Centred, qRgb(0, 0, 0)}},
        {"output * bg /w/t.png TILE", UserWallpaper{"/w/t.png", WallpaperStyle::Tiled, qRgb(0x3f, 0x3f, 0x3f)}},
        {"output * bg $wall fill", std::nullopt},
        {"output * bg \"$(id).png\" fill", std::nullopt},
        {"output * bg /w/a.png", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(SwayUsersWallpaper(QString::fromUtf8(row.command), "/conf/", qRgb(0x3f, 0x3f, 0x3f)), row.wallpaper);
    }
}

TEST_F(SwayDesktopTest, TheNextStartTakesDownAClockLeftUpByAKuveloThatDied)
{
    HeadlessSway sway(scratch.path() + "/sway", QStringLiteral("output * bg #336699 solid_color\n"));
    ASSERT_FALSE(sway.socket().empty());
    const QImage before = sway.ScreenshotWhen([](const QImage& shot) { return shot.pixel(5, 5) == qRgb(0x33, 0x66, 0x99); });
    ASSERT_EQ(before.pixel(5, 5), qRgb(0x33, 0x66, 0x99));
    {
        // Killed with the clock up. Its end does nothing sway would see, as a kill.
        CrashSafeDesktop died(std::make_unique<SwayDesktop>(sway.socket()), programDir);
        died.recover();
        died.install(bitmap);
        ASSERT_TRUE(ClockAtCentre(sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));
    }
    CrashSafeDesktop next(std::make_unique<SwayDesktop>(sway.socket()), programDir);
    const std::string wallpaper = next.recover();
    EXPECT_TRUE(sway.ScreenshotWhen([&](const QImage& shot) { return shot == before; }) == before);
    EXPECT_EQ(SwaybgCount(sway.home()), 1) << "an orphan swaybg is left";
    next.restore(wallpaper);
    EXPECT_TRUE(sway.Screenshot() == before);
}

TEST_F(SwayDesktopTest, AConfigurationReloadedWhileTheClockIsUpIsTheOneGivenBack)
{
    HeadlessSway sway(scratch.path() + "/sway", QStringLiteral("output * bg #336699 solid_color\n"));
    ASSERT_FALSE(sway.socket().empty());
    SwayDesktop desktop(sway.socket());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(bitmap);
    ASSERT_TRUE(ClockAtCentre(sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));

    sway.WriteConfig(QStringLiteral("output * bg #208040 solid_color\n"));
    // The reload puts the new configuration's background on screen, so the next install has to put
    // the clock up again.
    sway.Command(QStringLiteral("reload"));
    desktop.install(bitmap);  // the next minute
    ASSERT_TRUE(ClockAtCentre(sway.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));

    // The value passed was read under the old blue configuration, yet the green of the reloaded
    // one must appear.
    desktop.restore(wallpaper);
    const QImage after =
        sway.ScreenshotWhen([](const QImage& shot) { return shot.pixel(5, 5) == qRgb(0x20, 0x80, 0x40); });
    // The middle is checked too, because the clock stood there while the corner pixel lies outside
    // it.
    EXPECT_EQ(after.pixel(kWidth / 2, kHeight / 2), qRgb(0x20, 0x80, 0x40));
    EXPECT_EQ(SwaybgCount(sway.home()), 1);
}

// currentWallpaper followed by restore, with no install between them, must send sway no background
// command at all.
TEST_F(SwayDesktopTest, ACloseThatNeverPutTheClockUpLeavesSwayAlone)
{
    const QString config = QStringLiteral("output * bg #336699 solid_color\n");
    HeadlessSway sway(scratch.path() + "/sway", config);
    ASSERT_FALSE(sway.socket().empty());
    // Another session's sway shows a Kuvelo clock all the while: a clock up
    // elsewhere on the machine is no reason to touch this sway.
    HeadlessSway other(scratch.path() + "/other", config);
    ASSERT_FALSE(other.socket().empty());
    SwayDesktop othersKuvelo(other.socket());
    othersKuvelo.currentWallpaper();
    othersKuvelo.install(bitmap);
    ASSERT_TRUE(ClockAtCentre(other.ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot); })));

    // Set by hand since sway started: no configuration knows it.
    EXPECT_TRUE(sway.Command(QStringLiteral("output * bg #aa5500 solid_color")).contains("\"success\": true"));
    // The colour alone is not enough: the swaybg being replaced may still be running for a moment,
    // and it would upset the comparison below.
    const auto mine = [&](const QImage& shot) {
        return shot.pixel(5, 5) == qRgb(0xaa, 0x55, 0x00) && StartedBy(sway).size() == 1;
    };
    ASSERT_TRUE(mine(sway.ScreenshotWhen(mine))) << "the configuration's own swaybg did not give way";
    // Compared as process numbers: a restore that set the same colour again would leave the count
    // at 1 but change the number.
    const std::set<int> before = StartedBy(sway);

    SwayDesktop desktop(sway.socket());
    desktop.restore(desktop.currentWallpaper());
    // Any background command would have had sway start another swaybg
    // before restore had its answer.
    EXPECT_EQ(StartedBy(sway), before);
    EXPECT_EQ(sway.Screenshot().pixel(5, 5), qRgb(0xaa, 0x55, 0x00));
}

// With nothing listening at the path, the wallpaper reads as empty, and handing that back to
// restore must pass quietly.
TEST(SwayDesktop, NoSwayChangesNothing)
{
    test::EnsureApplication();
    SwayDesktop desktop("/nonexistent/sway-ipc.sock");
    EXPECT_EQ(desktop.currentWallpaper(), "");
    desktop.restore("");
}

}  // namespace
}  // namespace kuvelo
