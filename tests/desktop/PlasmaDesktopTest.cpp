/*
 * Runs PlasmaDesktop over D-Bus against two fake shells: one answers typed wallpaper calls and
 * keeps a state for each screen, the other just collects the scripts it is sent. A typical test
 * puts a shell on the bus, takes the record with currentWallpaper, installs the clock and hands
 * the record to restore; the record has to come first, since install overwrites what it describes.
 * The shells' fields are guarded by a mutex shared with their slots. A test must let go of it
 * before calling the desktop again, or the slot that should answer waits for the lock.
 */
#include "platform/desktop/PlasmaDesktop.h"
#include "platform/desktop/CrashSafeDesktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "DesktopTestSupport.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// The params leave out the plugin's name, which the shell adds to the map on the bus as
// "wallpaperPlugin". The position in the shell's list is the screen's number.
struct ScreenWallpaper {
    QString plugin;
    QVariantMap params;
};

// Plasma 6's colour on the bus: a struct of its ARGB.
struct Argb {
    quint32 value = 0;
};

// The structure brackets give the value the signature "(u)", which setWallpaper looks for. Without
// them it would travel as a bare number.
QDBusArgument& operator<<(QDBusArgument& argument, const Argb& colour)
{
    argument.beginStructure();
    argument << colour.value;
    argument.endStructure();
    return argument;
}

// Has to mirror the writer above, brackets included, because a D-Bus argument is read strictly in
// sequence.
const QDBusArgument& operator>>(const QDBusArgument& argument, Argb& colour)
{
    argument.beginStructure();
    argument >> colour.value;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace kuvelo

// The macro specialises a Qt template and so has to stand at global scope, which is why the
// namespaces are closed above and opened again below. It is what lets a QVariant hold an Argb.
Q_DECLARE_METATYPE(kuvelo::Argb)

namespace kuvelo {
namespace {

// Plasma 6's shell as far as the wallpaper goes: two screens.
class Plasma6Shell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QMutex mutex;
    // The screens differ in plugin and parameters, so a restore that gave one screen's wallpaper
    // to both would be noticed.
    QList<ScreenWallpaper> screens{
        {QStringLiteral("org.kde.slideshow"),
         {{QStringLiteral("SlidePaths"), QStringLiteral("/usr/share/wallpapers/")},
          {QStringLiteral("SlideInterval"), 60}}},
        // Plasma 6 answers with every key of the plugin, those at their default too.
        {QStringLiteral("org.kde.image"),
         {{QStringLiteral("Image"), QStringLiteral("file:///home/u/it's.png")},
          {QStringLiteral("FillMode"), 1},
          {QStringLiteral("Color"), QStringLiteral("#102030")}}},
    };

    // What each plugin was last given on each screen, kept while another plugin is shown there.
    std::map<std::pair<uint, QString>, QVariantMap> groups;

public slots:
    QVariantMap wallpaper(uint screen)
    {
        QMutexLocker lock(&mutex);
        // Screens count from 0, and the first number past the end gets an error reply. This shell
        // has no other call that would tell a client how many there are.
        if (screen >= uint(screens.size())) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such screen"));
            return {};
        }
        QVariantMap map = screens[screen].params;
        // The plugin comes back in the same map as its parameters, so a client has to take it out
        // before it sends the parameters back.
        map.insert(QStringLiteral("wallpaperPlugin"), screens[screen].plugin);
        return map;
    }
    void setWallpaper(const QString& plugin, const QVariantMap& params, uint screen)
    {
        QMutexLocker lock(&mutex);
        if (screen >= uint(screens.size())) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such screen"));
            return;
        }
        // Each plugin keeps its own group: the keys given are written into
        // it, the others stay.
        ScreenWallpaper& shown = screens[screen];
        // Saved before the group is read below, so a call for the plugin already shown builds on
        // its present parameters. With Image and FillMode sent to screen 1, its Color of #102030
        // stays; a key the clock changed therefore goes back only if restore sends it.
        groups[{screen, shown.plugin}] = shown.params;
        // A plugin not yet used on this screen starts from an empty group.
        QVariantMap group = groups[{screen, plugin}];
        group.insert(params);
        // As Plasma 6 does, a colour that comes as its struct is read as one.
        for (auto value = group.begin(); value != group.end(); ++value)
            if (value->metaType() == QMetaType::fromType<QDBusArgument>() &&
                value->value<QDBusArgument>().currentSignature() == QLatin1String("(u)"))
                *value = QVariant::fromValue(qdbus_cast<Argb>(*value));
        shown = {plugin, group};
    }
};

// Plasma 5's shell: scripts only.
class Plasma5Shell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QMutex mutex;
    QStringList scripts;
    // What a printing script gets back. "params" belongs to the plugin shown and "image" to the
    // image plugin, even where another one is shown: the first screen has the colour plugin and an
    // image group without values.
    QString printed = QStringLiteral(
        R"([{"plugin":"org.kde.color","params":{"Color":"0,0,0"},"image":{}},)"
        R"({"plugin":"org.kde.image","params":{"Image":"file:///home/u/sea.jpg","Color":"1,2,3"},)"
        R"("image":{"Image":"file:///home/u/sea.jpg","Color":"1,2,3"}}])"
        "\n");

public slots:
    // Does not run the script. One that prints gets the fixed answer above whatever it asked for,
    // the others an empty string, and the tests then examine the collected text.
    QString evaluateScript(const QString& script)
    {
        QMutexLocker lock(&mutex);
        scripts << script;
        return script.contains(QLatin1String("print(")) ? printed : QString();
    }
};

class PlasmaDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    // Claims the name and path of Plasma's shell. A test that does not call this has no shell on
    // its bus, which is the case NoShellLeavesNothingToRestore needs.
    void Serve(QObject* shell) { bus.serve(shell, QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell")); }

    test::BusWithService bus;
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
    const std::string alternateA = scratch.programDir() + "Kuvelo-a.bmp";
};

// ScreenWallpaper has no comparison of its own. JSON supplies one, prints readably when a check
// fails and evens out integer types that may change on the way over the bus.
QJsonObject AsJson(const ScreenWallpaper& screen)
{
    return {{QStringLiteral("plugin"), screen.plugin},
            {QStringLiteral("params"), QJsonObject::fromVariantMap(screen.params)}};
}

// The JSON string literal that follows marker in the script, read back.
QString LiteralAfter(const QString& script, const QString& marker)
{
    const qsizetype start = script.indexOf(marker);
    if (start < 0)
        return {};
    // Starts behind the opening quote, which would otherwise be taken for the closing one.
    qsizetype end = start + marker.size() + 1;
    while (end < script.size() && script[end] != u'"')
        end += script[end] == u'\\' ? 2 : 1;
    // Both quotes are included. With a marker of 2 characters at 0 and "ab" after it, end is 5 and
    // the length is 5 + 1 - 0 - 2 = 4.
    const QString literal = script.mid(start + marker.size(), end + 1 - start - marker.size());
    // Wrapped in brackets because QJsonDocument accepts an array or object at the top, not a bare
    // string.
    const QJsonDocument document = QJsonDocument::fromJson((u'[' + literal + u']').toUtf8());
    return document.array().at(0).toString();
}

TEST_F(PlasmaDesktopTest, Plasma6SetsEveryScreenAndRestoresPluginAndParameters)
{
    auto* shell = new Plasma6Shell;
    // Copied before the shell is on the bus, so no lock is needed yet. Later changes to the
    // shell's list do not touch this copy.
    const QList<ScreenWallpaper> startup = shell->screens;
    Serve(shell);
    test::WriteFile(bitmap, "BM");
    PlasmaDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();

    desktop.install(bitmap);
    {
        QMutexLocker lock(&shell->mutex);
        ASSERT_EQ(shell->screens.size(), 2);
        for (const ScreenWallpaper& screen : shell->screens) {
            EXPECT_EQ(screen.plugin, QStringLiteral("org.kde.image"));
            const QUrl image(screen.params.value(QStringLiteral("Image")).toString());
            EXPECT_EQ(image.toLocalFile().toStdString(), alternateA);
            // 6 is the centred fill mode; screen 1 had 1 before and the slideshow on screen 0 had
            // none.
            EXPECT_EQ(screen.params.value(QStringLiteral("FillMode")).toInt(), 6);
        }
        // The clock stands on the user's own colour.
        EXPECT_EQ(shell->screens[1].params.value(QStringLiteral("Color")).toString(), QStringLiteral("#102030"));
    }

    desktop.restore(record);
    QMutexLocker lock(&shell->mutex);
    // Screen 0 has to show the slideshow plugin again with its paths and interval, not the image
    // plugin with an older picture.
    for (qsizetype i = 0; i < startup.size(); ++i)
        EXPECT_EQ(AsJson(shell->screens[i]), AsJson(startup[i])) << i;
    EXPECT_FALSE(fs::exists(alternateA));
}

// The byte 0xe9 before a slash is not valid UTF-8. Turned into text it would be replaced by
// another character, and the path would name a folder that does not exist, so install has to leave
// the screens as they are.
TEST_F(PlasmaDesktopTest, AFolderNameThatIsNoUtf8LeavesEveryScreenAlone)
{
    auto* shell = new Plasma6Shell;
    const QList<ScreenWallpaper> startup = shell->screens;
    Serve(shell);
    const test::BytesFolder latin1(scratch.path() + "/caf\xe9/");
    test::WriteFile(bitmap, "BM");
    fs::copy_file(bitmap, latin1.path + "Kuvelo.bmp");
    PlasmaDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    desktop.install(latin1.path + "Kuvelo.bmp");
    {
        QMutexLocker lock(&shell->mutex);
        for (qsizetype i = 0; i < startup.size(); ++i)
            EXPECT_EQ(AsJson(shell->screens[i]), AsJson(startup[i]))
                << "Plasma was given a path that names another file";
    }
    desktop.restore(record);
}

// On screen 0 the plugin itself changed, so the user's whole choice stays. On screen 1 the picture
// alone is new: it is kept, while the fill mode goes back from the clock's 6 to the recorded 1.
TEST_F(PlasmaDesktopTest, AWallpaperTheUserChoosesWhileTheClockIsUpIsTheOneGivenBack)
{
    auto* shell = new Plasma6Shell;
    const QList<ScreenWallpaper> startup = shell->screens;
    Serve(shell);
    test::WriteFile(bitmap, "BM");
    PlasmaDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    desktop.install(bitmap);

    const ScreenWallpaper colour{QStringLiteral("org.kde.color"), {{QStringLiteral("Color"), QStringLiteral("#aabbcc")}}};
    {
        // Screen 0: another plugin. Screen 1: a new picture, chosen in a
        // dialog that keeps the clock's centred fill mode.
        QMutexLocker lock(&shell->mutex);
        shell->screens[0] = colour;
        shell->screens[1].params[QStringLiteral("Image")] = QStringLiteral("file:///home/u/new.png");
    }
    test::WriteFile(bitmap, "BM next minute");
    // Puts the clock over both new choices. From here on the shell no longer shows them, so the
    // desktop must have taken note of them in this call.
    desktop.install(bitmap);
    desktop.restore(record);

    QMutexLocker lock(&shell->mutex);
    EXPECT_EQ(AsJson(shell->screens[0]), AsJson(colour));
    ScreenWallpaper picture = startup[1];
    picture.params[QStringLiteral("Image")] = QStringLiteral("file:///home/u/new.png");
    // Compared as text, so that a failure prints both sides in full.
    EXPECT_EQ(QJsonDocument(AsJson(shell->screens[1])).toJson().toStdString(),
              QJsonDocument(AsJson(picture)).toJson().toStdString());
}

TEST_F(PlasmaDesktopTest, Plasma6TellsTheUsersWallpaperFromTheFirstScreensTypedParameters)
{
    const std::string picture = scratch.path() + "/sea.png";
    // The file has to exist: for a picture that is not on the disk the desktop gives no answer, as
    // Plasma6ColoursGoBackAsTheStructsTheyCameAs shows.
    test::WriteFile(picture, "PNG");
    const QString url = QUrl::fromLocalFile(QString::fromStdString(picture)).toString();
    const QString image = QStringLiteral("org.kde.image");
    const struct {
        const char* name;
        ScreenWallpaper screen;
        // Empty where the screen cannot be described as one picture, style and colour, such as a
        // blurred surround or a slideshow. The colour plugin does have an answer: no picture,
        // style None and its colour.
        std::optional<UserWallpaper> wallpaper;
    } rows[] = {
        {"scaled on its colour",
         {image, {{QStringLiteral("Image"), url}, {QStringLiteral("FillMode"), 1}, {QStringLiteral("Color"), QStringLiteral("#102030")}}},
         UserWallpaper{picture, WallpaperStyle::Scaled, qRgb(0x10, 0x20, 0x30)}},
        {"Plasma's default positioning", {image, {{QStringLiteral("Image"), url}}}, UserWallpaper{picture, WallpaperStyle::Zoom, qRgb(0, 0, 0)}},
        {"centred, blurred around", {image, {{QStringLiteral("Image"), url}, {QStringLiteral("FillMode"), 6}, {QStringLiteral("Blur"), true}}}, std::nullopt},
        {"tiled one way only", {image, {{QStringLiteral("Image"), url}, {QStringLiteral("FillMode"), 4}}}, std::nullopt},
        {"Plasma's own default picture", {image, {{QStringLiteral("Image"), QString()}}}, std::nullopt},
        {"the colour plugin", {QStringLiteral("org.kde.color"), {{QStringLiteral("Color"), QStringLiteral("#aabbcc")}}},
         UserWallpaper{{}, WallpaperStyle::None, qRgb(0xaa, 0xbb, 0xcc)}},
        {"a slideshow", {QStringLiteral("org.kde.slideshow"), {{QStringLiteral("SlideInterval"), 60}}}, std::nullopt},
    };
    auto* shell = new Plasma6Shell;
    Serve(shell);
    PlasmaDesktop desktop(bus.client());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            QMutexLocker lock(&shell->mutex);
            // Screen 1 keeps its own picture throughout, so a correct answer also shows that the
            // first screen is the one asked about.
            shell->screens[0] = row.screen;
        }
        EXPECT_EQ(desktop.usersWallpaper(desktop.currentWallpaper()), row.wallpaper);
    }
}

TEST_F(PlasmaDesktopTest, Plasma5WritesThePathAsAStringLiteral)
{
    auto* shell = new Plasma5Shell;
    Serve(shell);
    // Line and paragraph separators end a line in older script engines.
    const std::string dir = scratch.programDir() + "\u2028\u2029\\/";
    // The folder's name holds a backslash besides the two separators, so the path comes back
    // unchanged from the script only if each of them was escaped.
    fs::create_directory(dir);
    const std::string file = dir + "Kuvelo.bmp";
    test::WriteFile(file, "BM");
    PlasmaDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();

    desktop.install(file);
    QString script;
    {
        QMutexLocker lock(&shell->mutex);
        // The record, the screens' sizes, the clock.
        ASSERT_EQ(shell->scripts.size(), 3);
        script = shell->scripts.last();
    }
    EXPECT_TRUE(script.contains(QLatin1String("d.wallpaperPlugin = 'org.kde.image'")));
    EXPECT_TRUE(script.contains(QLatin1String("d.writeConfig('FillMode', 6)")));
    // The user's colour stays because the script does not write that key at all.
    EXPECT_FALSE(script.contains(QLatin1String("Color")));
    EXPECT_EQ(LiteralAfter(script, QStringLiteral("var files = [")).toStdString(), dir + "Kuvelo-a.bmp");
    EXPECT_FALSE(script.contains(QChar(0x2028)));
    // The whole script is a single line, so an unescaped line break from the path would be found
    // here too.
    EXPECT_FALSE(script.contains(u'\n'));

    desktop.restore(record);
    QMutexLocker lock(&shell->mutex);
    ASSERT_EQ(shell->scripts.size(), 4);
    // The record is JSON inside a string literal, so it is decoded twice: LiteralAfter undoes the
    // literal, and fromJson below reads the text it held.
    const QString restored = LiteralAfter(shell->scripts.last(), QStringLiteral("JSON.parse("));
    // The image plugin's keys that had no value go back empty or to Plasma's
    // default: an Image left naming the clock would keep it on the desktop.
    const QByteArray expected =
        R"([{"plugin":"org.kde.color","params":{"Color":"0,0,0"},"image":{"Image":"","FillMode":2}},)"
        R"({"plugin":"org.kde.image","params":{"Image":"file:///home/u/sea.jpg","Color":"1,2,3"},)"
        R"("image":{"Image":"file:///home/u/sea.jpg","FillMode":2}}])";
    // Compares parsed documents, so the order of the keys does not matter. The second screen's
    // image group comes back without its Color, as the clock's script wrote just Image and
    // FillMode there.
    EXPECT_EQ(QJsonDocument::fromJson(restored.toUtf8()), QJsonDocument::fromJson(expected));
}

// These records have no "image" part, so restore has to work it out. For the image plugin it comes
// from "params", where a fill mode without a value becomes 2; for another plugin the image is
// emptied so that it no longer names the clock.
TEST_F(PlasmaDesktopTest, Plasma5RestoresRecordsOfTheVersionBefore)
{
    auto* shell = new Plasma5Shell;
    Serve(shell);
    const struct {
        const char* name;
        const char* record;
        const char* restored;
    } rows[] = {
        {"image plugin, fill mode unset",
         R"({"plasma":5,"wallpapers":[{"plugin":"org.kde.image","params":{"Image":"file:///a.png"}}]})",
         R"([{"plugin":"org.kde.image","params":{"Image":"file:///a.png"},)"
         R"("image":{"Image":"file:///a.png","FillMode":2}}])"},
        {"another plugin",
         R"({"plasma":5,"wallpapers":[{"plugin":"org.kde.color","params":{"Color":"1,2,3"}}]})",
         R"([{"plugin":"org.kde.color","params":{"Color":"1,2,3"},"image":{"Image":"","FillMode":2}}])"},
    };
    PlasmaDesktop desktop(bus.client());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.restore(row.record);
        // Locked inside the loop, so that it is free again when the next row calls restore.
        QMutexLocker lock(&shell->mutex);
        const QString restored = LiteralAfter(shell->scripts.last(), QStringLiteral("JSON.parse("));
        EXPECT_EQ(QJsonDocument::fromJson(restored.toUtf8()), QJsonDocument::fromJson(row.restored));
    }
}

// Plasma 6.3 gives its colours as structs and every key's default beside it;
// a record holds what can go back, and an older record's nulls for those
// colours are left out rather than sent.
TEST_F(PlasmaDesktopTest, Plasma6ColoursGoBackAsTheStructsTheyCameAs)
{
    // Has to come before the shell answers its first call, since Qt cannot put a type on the bus
    // whose operators it has not been told of.
    qDBusRegisterMetaType<Argb>();
    auto* shell = new Plasma6Shell;
    const QVariantMap image{{QStringLiteral("Image"), QStringLiteral("file:///home/u/sea.png")},
                            {QStringLiteral("FillMode"), 1},
                            {QStringLiteral("FillModeDefault"), 2},
                            {QStringLiteral("Color"), QVariant::fromValue(Argb{0xff336699})},
                            {QStringLiteral("ColorDefault"), QVariant::fromValue(Argb{0xffffffff})}};
    shell->screens = {{QStringLiteral("org.kde.image"), image}};
    Serve(shell);
    test::WriteFile(bitmap, "BM");
    const auto colourShown = [&] {
        QMutexLocker lock(&shell->mutex);
        // Gives 0 when the stored value is no Argb, so a colour that was dropped or came back as
        // text fails the comparison too.
        return shell->screens[0].params.value(QStringLiteral("Color")).value<Argb>().value;
    };

    PlasmaDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    // Finds both FillModeDefault and ColorDefault: keys that just describe the plugin's defaults
    // are not to be recorded.
    EXPECT_EQ(record.find("Default"), std::string::npos) << record;
    EXPECT_EQ(desktop.usersWallpaper(record), std::nullopt) << "no such picture file";
    desktop.install(bitmap);
    desktop.restore(record);
    EXPECT_EQ(colourShown(), 0xff336699u);
    {
        QMutexLocker lock(&shell->mutex);
        EXPECT_EQ(shell->screens[0].params.value(QStringLiteral("FillMode")).toInt(), 1);
        EXPECT_EQ(shell->screens[0].params.value(QStringLiteral("Image")).toString(), QStringLiteral("file:///home/u/sea.png"));
    }

    // What an older Kuvelo recorded for them; a kill left it, the next start
    // gives back what it can.
    desktop.install(bitmap);
    // Written after the install, so that it is this record the next start finds while the clock is
    // still shown.
    test::WriteFile(scratch.programDir() + "Kuvelo.restore",
                    R"({"plasma":6,"wallpapers":[{"plugin":"org.kde.image","params":{"Color":null,"ColorDefault":null,)"
                    R"("FillMode":3,"Image":"file:///home/u/sea.png"}}]})");
    CrashSafeDesktop next(std::make_unique<PlasmaDesktop>(bus.client()), scratch.programDir());
    // recover gives back the record a dead run left, and restore then applies it as it would one
    // taken in this run.
    next.restore(next.recover());
    EXPECT_EQ(next.recoveryProblem(), "");
    // Called before the lock below is taken, because the helper locks the same mutex, which is not
    // recursive.
    EXPECT_EQ(colourShown(), 0xff336699u) << "the colour Plasma holds stays";
    QMutexLocker lock(&shell->mutex);
    // 3 is neither the fill mode of the start, 1, nor the clock's 6, so it can only have come from
    // the older record.
    EXPECT_EQ(shell->screens[0].params.value(QStringLiteral("FillMode")).toInt(), 3);
}

// A record that cannot be put back leaves the desktop as it is, is kept
// aside for the user and is said, once.
TEST_F(PlasmaDesktopTest, ARecordThatCannotBePutBackLeavesTheDesktopAlone)
{
    // Four ways to be unusable: cut off in the middle, a Plasma number other than 5 or 6, a
    // wallpaper without its plugin, and text that is no JSON.
    const char* const records[] = {
        R"({"plasma":6,"wallpa)",
        R"({"plasma":7,"wallpapers":[{"plugin":"org.kde.image","params":{}}]})",
        R"({"plasma":6,"wallpapers":[{"params":{}}]})",
        "not a record",
    };
    auto* shell = new Plasma6Shell;
    Serve(shell);
    test::WriteFile(bitmap, "BM");
    for (const char* record : records) {
        SCOPED_TRACE(record);
        // The temporary is gone at the end of the statement without a restore, which leaves the
        // clock on the screens as a killed run would.
        PlasmaDesktop(bus.client()).install(bitmap);  // a clock a dead run left up
        const auto shown = [&] {
            QMutexLocker lock(&shell->mutex);
            return AsJson(shell->screens[1]);
        };
        // Holds the clock and not the wallpaper from before, so the comparison further down shows
        // that recovery did not touch the screen.
        const QJsonObject left = shown();
        const std::string recordFile = scratch.programDir() + "Kuvelo.restore";
        test::WriteFile(recordFile, record);
        CrashSafeDesktop next(std::make_unique<PlasmaDesktop>(bus.client()), scratch.programDir());
        next.recover();
        next.giveBackLeftClock();
        EXPECT_EQ(shown(), left);
        EXPECT_NE(next.recoveryProblem().find(recordFile), std::string::npos) << next.recoveryProblem();
        EXPECT_FALSE(fs::exists(recordFile));
        // The text is kept byte for byte under another name, while the record's usual name is free
        // again for the next run.
        EXPECT_EQ(test::ReadFile(next.unreadableRecordFile()), record);
    }
}

TEST_F(PlasmaDesktopTest, NoShellLeavesNothingToRestore)
{
    PlasmaDesktop desktop(bus.client());
    // An empty record means there is nothing to give back. Installing and restoring still have to
    // get through without a shell, and the copy of the bitmap must not be left behind.
    EXPECT_EQ(desktop.currentWallpaper(), "");
    test::WriteFile(bitmap, "BM");
    desktop.install(bitmap);
    desktop.restore("");
    EXPECT_FALSE(fs::exists(alternateA));
}

// Checks the exact text, then reads the literal back with Qt's JSON parser, so an escape that
// looks right but means another character fails as well.
TEST(JsonStringLiteral, EscapesWhatWouldEndOrBreakTheLiteral)
{
    const struct {
        QString text;
        // The raw strings use the delimiter j because one text contains a bracket followed by a
        // quote, which would end a plain raw string. Their backslashes are literal: \n there is
        // two characters, while in the text column it is one line break.
        const char* literal;
    } rows[] = {
        {QStringLiteral("plain"), R"j("plain")j"},
        {QStringLiteral("it's \"q\" $(x)"), R"j("it's \"q\" $(x)")j"},
        {QStringLiteral("a\\b\nc\rd\te"), R"j("a\\b\nc\rd\te")j"},
        {QString(QChar(0x01)) + QChar(0x1f), R"j("\u0001\u001f")j"},
        {QString(QChar(0x2028)) + QChar(0x2029), R"j("\u2028\u2029")j"},
        {QStringLiteral("時計"), "\"時計\""},
    };
    for (const auto& row : rows) {
        const QString literal = JsonStringLiteral(row.text);
        EXPECT_EQ(literal.toStdString(), row.literal);
        EXPECT_EQ(QJsonDocument::fromJson((u'[' + literal + u']').toUtf8()).array().at(0).toString(), row.text);
    }
}

}  // namespace
}  // namespace kuvelo

#include "PlasmaDesktopTest.moc"
