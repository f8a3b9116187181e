// GIO first: Qt defines "signals" as a keyword, which GIO's headers use as a name.
#include <gio/gio.h>

#include "platform/desktop/DesktopThread.h"
#include "platform/desktop/GSettingsDesktop.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "DesktopTestSupport.h"
#include "MachineDeadline.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// The MATE and Cinnamon schemas are not installed with GNOME's; these hold
// just the keys Kuvelo uses.
const std::string kStyleKeys = R"(
    <key name="picture-options" type="s">
      <choices><choice value='none'/><choice value='centered'/><choice value='zoom'/></choices>
      <default>'zoom'</default>
    </key>
    <key name="color-shading-type" type="s">
      <choices><choice value='solid'/><choice value='vertical'/></choices>
      <default>'solid'</default>
    </key>
    <key name="primary-color" type="s"><default>'#023c88'</default></key>
)";
// Reads kStyleKeys while it is itself initialised, so the two must stay in this order: such
// objects in one source file are set up in the order of their definitions. Joining the same text
// into both schemas gives MATE and Cinnamon identical style keys, choices and defaults.
const std::string kOtherSchemas = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="s"><default>'/usr/share/backgrounds/mate/default.xml'</default></key>
)" + kStyleKeys + R"(
  </schema>
  <schema id="org.cinnamon.desktop.background" path="/org/cinnamon/desktop/background/">
    <key name="picture-uri" type="s"><default>'file:///usr/share/backgrounds/cinnamon.jpg'</default></key>
)" + kStyleKeys + R"(
  </schema>
</schemalist>
)";

// A real GSettings store: the keyfile backend in a scratch configuration
// directory, set up before GIO first reads the environment.
class GSettingsDesktopTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one store and a value left by one test is
    // still there for the next. A test therefore has to set or reset the keys its result depends
    // on.
    static void SetUpTestSuite()
    {
        test::EnsureApplication();
        // Held through a pointer so that the directory lives exactly from the suite's setup to its
        // teardown, where the destructor of QTemporaryDir removes it from the disk.
        store_ = new QTemporaryDir;
        const QString schemas = store_->filePath(QStringLiteral("schemas"));
        QDir().mkpath(schemas);
        QFile xml(schemas + QStringLiteral("/kuvelo-test.gschema.xml"));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(kOtherSchemas.c_str());
        // Closing flushes what QFile still buffers. The schema compiler is another process and
        // would otherwise find an empty or shortened file.
        xml.close();
        // GIO loads the compiled cache this tool writes into the folder, not the XML. execute()
        // returns a negative number when the tool cannot be started or crashes, so a machine
        // without it stops here as well.
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas}), 0);
        // These variables are also inherited by the processes started later, which is how the
        // gsettings tool comes to work on the same store as this process.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", store_->filePath(QStringLiteral("config")).toUtf8());
        // Added to the system schemas, where GNOME's come from.
        qputenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete store_;
        store_ = nullptr;
    }

    // Runs the tool to its end and returns what it printed, without the surrounding white space.
    // The checks are EXPECT because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    static std::string Gsettings(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), arguments);
        // Also false when the tool could not be started, not just when it ran out of time.
        EXPECT_TRUE(tool.waitForFinished(kuvelo::test::MachineDeadlineMs(10000)));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput().trimmed().toStdString();
    }

    // The string value of a key, read back with the gsettings tool.
    static std::string Get(const char* schema, const char* key)
    {
        // Asking a separate process proves that the value reached the store and is not just held
        // in this one. For a key the user has not set, the tool prints the schema's default;
        // UserValues tells the two cases apart.
        const std::string printed = Gsettings({QStringLiteral("get"), QString::fromUtf8(schema), QString::fromUtf8(key)});
        // The tool prints a value in GVariant text form, with quotes and escapes. Parsing undoes
        // both, so a path holding quotes and a line break comes back character for character,
        // where cutting off the outer quotes would leave the escapes in.
        GVariant* value = g_variant_parse(G_VARIANT_TYPE_STRING, printed.c_str(), nullptr, nullptr, nullptr);
        EXPECT_NE(value, nullptr) << printed;
        if (!value)
            return {};
        // The pointer belongs to the variant, so the text has to be copied before the unref below.
        std::string text = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        return text;
    }

    // Startup values are written in this process: the keyfile backend here
    // would notice the tool's writes only from a running main loop.
    static void Set(const char* schema, const char* key, const std::string& value)
    {
        GSettings* settings = g_settings_new(schema);
        g_settings_set_string(settings, key, value.c_str());
        // GSettings hands its writes over asynchronously. Without waiting here, a gsettings
        // process or a look at the store file straight afterwards could still find the old value.
        g_settings_sync();
        g_object_unref(settings);
    }

    // Removes the user's value, after which reads give the schema's default. That is a different
    // state from a key that was set to the default's text.
    static void Reset(const char* schema, const char* key)
    {
        GSettings* settings = g_settings_new(schema);
        g_settings_reset(settings, key);
        g_settings_sync();
        g_object_unref(settings);
    }

    // Sets the key to value, or resets it where there is none.
    static void Put(const char* schema, const char* key, const std::optional<std::string>& value)
    {
        if (value)
            Set(schema, key, *value);
        else
            Reset(schema, key);
    }

    // The user values of the given keys, "-" for a key without one.
    static std::string UserValues(const char* schema, const std::vector<const char*>& keys)
    {
        GSettings* settings = g_settings_new(schema);
        std::string text;
        for (const char* key : keys) {
            // Returns null where the user has set nothing, unlike g_settings_get_string, which
            // would give the default. A shading reset by the test thus reads
            // "color-shading-type=-", and one set to the default reads "color-shading-type=solid".
            GVariant* value = g_settings_get_user_value(settings, key);
            // One line for each key in the order given, so that a whole look can be compared
            // before and after with a single check and a failure shows which key differs.
            text += std::string(key) + "=" + (value ? g_variant_get_string(value, nullptr) : "-") + "\n";
            if (value)
                g_variant_unref(value);
        }
        g_object_unref(settings);
        return text;
    }

    // The store itself: a key the user never set does not appear in it.
    static QByteArray StoreFile()
    {
        // Reads the file under the XDG_CONFIG_HOME set for the suite, where the keyfile backend
        // keeps its values.
        return QByteArray::fromStdString(
            test::ReadFile(store_->filePath(QStringLiteral("config/glib-2.0/settings/keyfile")).toStdString()));
    }

    static std::string Uri(const std::string& path)
    {
        // FullyEncoded percent-encodes blanks and characters outside ASCII, so the result is the
        // form expected in a URI key and not the one meant for display.
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    }

    // Has to stand above the two paths, which are built from it: members are initialised in the
    // order they are declared.
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
    // The name the first install of a desktop object puts into the keys. They are given this copy
    // beside Kuvelo.bmp, not Kuvelo.bmp itself; the second install names Kuvelo-b.bmp.
    const std::string alternateA = scratch.programDir() + "Kuvelo-a.bmp";

    // Each test gets its own fixture object, so the bitmap is written anew for it. The text is no
    // real picture, which is enough here since the tests compare names and keys.
    void SetUp() override { test::WriteFile(bitmap, "BM clock"); }

private:
    static inline QTemporaryDir* store_ = nullptr;
};

// One desktop as a table row. The uri flag says whether its keys hold a file URI or a plain path,
// which decides both the expected value and the extra checks on the encoding.
struct Family {
    const char* name;
    GSettingsDesktop::Family family;
    const char* schema;
    std::vector<const char*> keys;
    bool uri;
    std::string startup;  // the user's wallpaper at start
};

// The startup values carry a quote, an encoded blank and, for MATE, double quotes and a line
// break, so a record that does not escape them properly fails at the last comparison.
TEST_F(GSettingsDesktopTest, InstallsInEveryKeyAndRestoresExactly)
{
    const Family families[] = {
        {"gnome", GSettingsDesktop::Family::Gnome, "org.gnome.desktop.background",
         {"picture-uri", "picture-uri-dark"}, true, "file:///usr/share/backgrounds/gnome/it's%20a%20show.xml"},
        {"cinnamon", GSettingsDesktop::Family::Cinnamon, "org.cinnamon.desktop.background", {"picture-uri"}, true,
         "file:///home/u/sea.jpg"},
        {"mate", GSettingsDesktop::Family::Mate, "org.mate.background", {"picture-filename"}, false,
         "/home/u/it's \"my\" sea\n.jpg"},
    };
    for (const Family& row : families) {
        SCOPED_TRACE(row.name);
        for (const char* key : row.keys)
            Set(row.schema, key, row.startup);
        GSettingsDesktop desktop(row.family);
        // The record has to be taken before install, which overwrites the very keys it describes.
        const std::string startup = desktop.currentWallpaper();

        desktop.install(bitmap);
        // MATE's key takes the bare path; the other two take the same path as a URI.
        const std::string expected = row.uri ? Uri(alternateA) : alternateA;
        for (const char* key : row.keys) {
            SCOPED_TRACE(key);
            const std::string value = Get(row.schema, key);
            EXPECT_EQ(value, expected);
            if (row.uri) {
                // Decoding the URI again shows that it names the same file, independently of the
                // helper that built the expected text.
                EXPECT_EQ(QUrl(QString::fromStdString(value)).toLocalFile().toStdString(), alternateA);
                EXPECT_EQ(value.find_first_of(" \"\n"), std::string::npos) << value;
                // The char has to be unsigned: where plain char is signed, a byte such as 0xe9
                // would count as -23 and pass the comparison with 0x80.
                for (const unsigned char c : value)
                    EXPECT_LT(c, 0x80) << value;
            }
        }

        desktop.restore(startup);
        for (const char* key : row.keys)
            EXPECT_EQ(Get(row.schema, key), row.startup) << key;
        // Restoring also removes the copy the keys had named.
        EXPECT_FALSE(fs::exists(alternateA));
    }
}

// Covers a path that cannot be turned into text and back. A URI can still carry it byte by byte,
// so those desktops get the clock, while the plain path key must keep the user's value through
// install and restore alike.
TEST_F(GSettingsDesktopTest, AFolderNamedInAnotherEncodingIsNamedByItsBytesWhereTheKeyTakesAUri)
{
    // "café" in Latin-1: no UTF-8 text names it.
    const test::BytesFolder latin1(scratch.path() + "/caf\xe9/");
    std::filesystem::copy_file(bitmap, latin1.path + "Kuvelo.bmp");
    const Family families[] = {
        {"gnome", GSettingsDesktop::Family::Gnome, "org.gnome.desktop.background",
         {"picture-uri", "picture-uri-dark"}, true, "file:///home/u/sea.jpg"},
        {"cinnamon", GSettingsDesktop::Family::Cinnamon, "org.cinnamon.desktop.background", {"picture-uri"}, true,
         "file:///home/u/sea.jpg"},
        // A plain path must be UTF-8 here: the key is left alone.
        {"mate", GSettingsDesktop::Family::Mate, "org.mate.background", {"picture-filename"}, false,
         "/home/u/sea.jpg"},
    };
    for (const Family& row : families) {
        SCOPED_TRACE(row.name);
        for (const char* key : row.keys)
            Set(row.schema, key, row.startup);
        GSettingsDesktop desktop(row.family);
        const std::string startup = desktop.currentWallpaper();
        desktop.install(latin1.path + "Kuvelo.bmp");
        // The single byte 0xe9 has to appear as %E9. Going through Unicode text would have given
        // %C3%A9, the UTF-8 form, which names a different folder.
        for (const char* key : row.keys)
            EXPECT_EQ(Get(row.schema, key), row.uri ? "file://" + scratch.path() + "/caf%E9/Kuvelo-a.bmp" : row.startup)
                << key;
        desktop.restore(startup);
        for (const char* key : row.keys)
            EXPECT_EQ(Get(row.schema, key), row.startup) << key;
    }
}

// A key the user had not set must be unset again afterwards. Writing the default back would look
// the same to a reader of the value but would pin it as the user's choice.
TEST_F(GSettingsDesktopTest, KeyWithoutValueOfItsOwnIsResetOnRestore)
{
    Reset("org.gnome.desktop.background", "picture-uri-dark");
    Set("org.gnome.desktop.background", "picture-uri", "file:///home/u/light.png");
    GSettingsDesktop desktop(GSettingsDesktop::Family::Gnome);
    const std::string startup = desktop.currentWallpaper();
    desktop.install(bitmap);
    // Shows that install did write the dark key. Without this, the check for its absence after
    // restore would also pass if nothing had ever been written.
    ASSERT_TRUE(StoreFile().contains("picture-uri-dark"));

    desktop.restore(startup);
    // Looks into the file because Get would return the default here and could not tell a reset key
    // from a written one.
    EXPECT_FALSE(StoreFile().contains("picture-uri-dark")) << StoreFile().toStdString();
    EXPECT_EQ(Get("org.gnome.desktop.background", "picture-uri"), "file:///home/u/light.png");
}

// The bitmap keeps its path from one minute to the next, but the key's value has to change: the
// first install gives Kuvelo-a.bmp, the second Kuvelo-b.bmp, after which the first copy is gone.
TEST_F(GSettingsDesktopTest, SecondInstallNamesTheOtherFile)
{
    GSettingsDesktop desktop(GSettingsDesktop::Family::Gnome);
    desktop.install(bitmap);
    test::WriteFile(bitmap, "BM next minute");
    desktop.install(bitmap);
    EXPECT_EQ(Get("org.gnome.desktop.background", "picture-uri"), Uri(scratch.programDir() + "Kuvelo-b.bmp"));
    EXPECT_FALSE(fs::exists(alternateA));
}

// Neither text is a record, one being no JSON and the other empty. Restoring must then leave the
// user's value alone and not reset the key or blank it.
TEST_F(GSettingsDesktopTest, UnreadableRecordChangesNothing)
{
    Set("org.mate.background", "picture-filename", "/home/u/mine.png");
    GSettingsDesktop desktop(GSettingsDesktop::Family::Mate);
    desktop.restore("not a record");
    desktop.restore("");
    EXPECT_EQ(Get("org.mate.background", "picture-filename"), "/home/u/mine.png");
}

// The user's look as found at start: picture, style, shading, colour
// (nullopt: never set by the user).
struct Look {
    // Filled by position in the rows below, so the order matters. Put turns nullopt into a reset
    // of the key.
    std::optional<std::string> picture, options, shading, colour;
};

// Checks the effective value with Get and the user's own value with UserValues, since the clock
// may override the style for a while but must not leave a key set that was unset before.
TEST_F(GSettingsDesktopTest, ClockIsCentredOnASolidFieldOfTheUsersColourAndTheLookComesBack)
{
    struct Row {
        const char* name;
        GSettingsDesktop::Family family;
        const char* schema;
        const char* pictureKey;
        Look look;
    };
    const Row rows[] = {
        // With 'none' the desktop draws no picture at all: the clock never showed.
        {"gnome none", GSettingsDesktop::Family::Gnome, "org.gnome.desktop.background", "picture-uri",
         {"file:///home/u/a.png", "none", "vertical", "#112233"}},
        {"gnome defaults", GSettingsDesktop::Family::Gnome, "org.gnome.desktop.background", "picture-uri",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"cinnamon zoom", GSettingsDesktop::Family::Cinnamon, "org.cinnamon.desktop.background", "picture-uri",
         {"file:///home/u/b.png", "zoom", std::nullopt, "#ffffff"}},
        {"mate centred", GSettingsDesktop::Family::Mate, "org.mate.background", "picture-filename",
         {"/home/u/c.png", "centered", "solid", std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<const char*> keys = {row.pictureKey, "picture-options", "color-shading-type",
                                               "primary-color"};
        Put(row.schema, row.pictureKey, row.look.picture);
        Put(row.schema, "picture-options", row.look.options);
        Put(row.schema, "color-shading-type", row.look.shading);
        Put(row.schema, "primary-color", row.look.colour);
        const std::string before = UserValues(row.schema, keys);
        const std::string colour = UserValues(row.schema, {"primary-color"});
        GSettingsDesktop desktop(row.family);
        const std::string startup = desktop.currentWallpaper();

        desktop.install(bitmap);
        EXPECT_EQ(Get(row.schema, "picture-options"), "centered");
        EXPECT_EQ(Get(row.schema, "color-shading-type"), "solid");
        // Compares the user's value, so an install that wrote the default colour into an unset key
        // would fail here even though the check below, on the effective colour, would pass.
        EXPECT_EQ(UserValues(row.schema, {"primary-color"}), colour);
        EXPECT_EQ(Get(row.schema, "primary-color"), row.look.colour.value_or("#023c88"));

        desktop.restore(startup);
        // For "cinnamon zoom" the style goes from zoom to centered and back to zoom, while the
        // shading, unset at first, has to read "-" again.
        EXPECT_EQ(UserValues(row.schema, keys), before);
    }
}

TEST_F(GSettingsDesktopTest, RecordOfTheWallpaperAloneAlsoBringsTheStyleBack)
{
    // What earlier versions left in "Kuvelo.restore": the wallpaper keys only.
    const char* schema = "org.gnome.desktop.background";
    const std::vector<const char*> keys = {"picture-uri", "picture-uri-dark", "picture-options",
                                           "color-shading-type"};
    Set(schema, "picture-uri", "file:///home/u/a.png");
    Reset(schema, "picture-uri-dark");
    Set(schema, "picture-options", "zoom");
    Reset(schema, "color-shading-type");
    const std::string before = UserValues(schema, keys);
    GSettingsDesktop desktop(GSettingsDesktop::Family::Gnome);
    desktop.currentWallpaper();
    desktop.install(bitmap);

    // A null in the record stands for a key without a user value, which is reset and not written.
    desktop.restore(R"({"picture-uri":"file:///home/u/a.png","picture-uri-dark":null})");
    EXPECT_EQ(UserValues(schema, keys), before);
}

// A pick is judged key by key: the light picture changes and is kept, while the dark one and the
// style go back to the record. The second pass has no clock up, and there restore must not put the
// older recorded picture over the newer one.
TEST_F(GSettingsDesktopTest, WallpaperTheUserPicksMeanwhileIsKept)
{
    const char* schema = "org.gnome.desktop.background";
    for (const bool clockUp : {true, false}) {
        SCOPED_TRACE(clockUp ? "clock up" : "clock never up");
        Set(schema, "picture-uri", "file:///home/u/old.png");
        Set(schema, "picture-uri-dark", "file:///home/u/old-dark.png");
        Set(schema, "picture-options", "zoom");
        GSettingsDesktop desktop(GSettingsDesktop::Family::Gnome);
        const std::string startup = desktop.currentWallpaper();
        if (clockUp)
            desktop.install(bitmap);
        Set(schema, "picture-uri", "file:///home/u/new.png");
        // Overwrites the user's new value with the clock's, so the desktop has to notice and
        // remember the pick during this call; afterwards the key no longer shows it.
        if (clockUp)
            desktop.install(bitmap);  // the next minute shows the clock again

        desktop.restore(startup);
        EXPECT_EQ(Get(schema, "picture-uri"), "file:///home/u/new.png");
        EXPECT_EQ(Get(schema, "picture-uri-dark"), "file:///home/u/old-dark.png");
        EXPECT_EQ(Get(schema, "picture-options"), "zoom");
    }
}

// The style in the record is not among the schema's choices and cannot be stored. The file name
// beside it is still applied, and the style falls back to the zoom found before the clock went up.
TEST_F(GSettingsDesktopTest, RecordedValueTheSchemaCannotHoldGivesWayToTheOneFound)
{
    const char* schema = "org.mate.background";
    Set(schema, "picture-options", "zoom");
    GSettingsDesktop desktop(GSettingsDesktop::Family::Mate);
    desktop.currentWallpaper();
    desktop.install(bitmap);
    desktop.restore(R"({"picture-filename":"/home/u/c.png","picture-options":"no such style"})");
    EXPECT_EQ(Get(schema, "picture-filename"), "/home/u/c.png");
    EXPECT_EQ(Get(schema, "picture-options"), "zoom");
}


TEST_F(GSettingsDesktopTest, TheUsersWallpaperIsWhatRestoreWouldGiveBackAndTheWholeScreenShowsSpanned)
{
    const char* schema = "org.gnome.desktop.background";
    Set(schema, "picture-uri", "file:///home/u/my%20photo.jpg");
    Set(schema, "picture-options", "scaled");
    Set(schema, "primary-color", "#336699");
    GSettingsDesktop desktop(GSettingsDesktop::Family::Gnome);
    const std::string startup = desktop.currentWallpaper();
    // The URI comes back as a plain path, so %20 is a blank again, and #336699 as its three colour
    // bytes.
    const UserWallpaper expected{"/home/u/my photo.jpg", WallpaperStyle::Scaled, qRgb(0x33, 0x66, 0x99)};
    EXPECT_EQ(desktop.usersWallpaper(startup), expected);

    ClockPicture whole(bitmap);
    // Selects "spanned" as the style, where the same install without this flag gives "centered".
    whole.wholeScreen = true;
    desktop.install(whole);
    EXPECT_EQ(Get(schema, "picture-options"), "spanned");
    EXPECT_EQ(desktop.usersWallpaper(startup), expected) << "the keys hold the clock; the record is the user's";

    // The user's pick while the clock is up counts from that moment.
    Set(schema, "picture-uri", "file:///home/u/new.png");
    // The record still names the old photo, so the answer has to weigh it against the key, which
    // now holds something other than the clock.
    EXPECT_EQ(desktop.usersWallpaper(startup)->picture, "/home/u/new.png");
    desktop.install(whole);
    EXPECT_EQ(desktop.usersWallpaper(startup)->picture, "/home/u/new.png");
    // The user changed the picture alone. The style key holds the clock's "spanned", so Scaled has
    // to come from the record.
    EXPECT_EQ(desktop.usersWallpaper(startup)->style, WallpaperStyle::Scaled);
    desktop.restore(startup);
    EXPECT_EQ(Get(schema, "picture-options"), "scaled");

    // In dark mode GNOME shows the dark key's picture.
    Set(schema, "picture-uri-dark", "file:///home/u/night.png");
    Set("org.gnome.desktop.interface", "color-scheme", "prefer-dark");
    // Takes a new record, because the dark picture was set after the last one was made.
    EXPECT_EQ(desktop.usersWallpaper(desktop.currentWallpaper())->picture, "/home/u/night.png");
    // The store is shared by the suite, so dark mode must not stay on for other tests. The line
    // below also uses the change to see the light key's picture return.
    Reset("org.gnome.desktop.interface", "color-scheme");
    EXPECT_EQ(desktop.usersWallpaper(desktop.currentWallpaper())->picture, "/home/u/new.png");
}


// The store's change signal, heard on the desktop's thread, brings the
// user's new pick to the window while the clock is up; Kuvelo's own writes
// each minute are no change of the user's.
TEST_F(GSettingsDesktopTest, APickWhileTheClockIsUpReachesTheWindowWithoutAMinuteGoingBy)
{
    const char* schema = "org.gnome.desktop.background";
    Set(schema, "picture-uri", "file:///home/u/first.png");
    Set(schema, "picture-options", "zoom");
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    DesktopThread desktop([] { return std::make_unique<GSettingsDesktop>(GSettingsDesktop::Family::Gnome); },
                          programDir.path().toStdString() + "/");
    int told = 0;
    desktop.listen([&] { ++told; }, [](const std::string&) {});
    // Waits while running this thread's event loop, since a plain sleep would hold up calls queued
    // to it. The condition is checked once more at the end, so one that comes true during the last
    // round still counts.
    const auto until = [&](const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < test::MachineDeadlineMs(ms))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // The answer may not be there yet, so known and the optional are tested before the wallpaper
    // is looked into.
    const auto shows = [&](const std::string& picture, WallpaperStyle style) {
        const DesktopClock::UsersWallpaper users = desktop.usersWallpaper();
        return users.known && users.wallpaper && users.wallpaper->picture == picture && users.wallpaper->style == style;
    };
    ASSERT_TRUE(until([&] { return shows("/home/u/first.png", WallpaperStyle::Zoom); }));
    QImage clock(64, 48, QImage::Format_RGB32);
    clock.fill(Qt::white);
    const std::string file = programDir.filePath(QStringLiteral("Kuvelo.bmp")).toStdString();
    ASSERT_TRUE(clock.save(QString::fromStdString(file), "BMP"));
    ClockPicture whole(file, clock);
    whole.wholeScreen = true;
    desktop.show(whole);
    ASSERT_TRUE(desktop.finish(QDeadlineTimer(test::MachineDeadlineMs(10000))));
    ASSERT_TRUE(until([&] { return Get(schema, "picture-options") == "spanned"; }));
    // Taken once the clock is on the desktop, so that calls from getting there are not mistaken
    // for the user's pick.
    const int before = told;
    EXPECT_EQ(desktop.usersWallpaper().wallpaper->shading, Shading::Solid);

    // Another process, as the desktop's own dialog would: no ask of the window's.
    Gsettings({QStringLiteral("set"), QString::fromUtf8(schema), QStringLiteral("picture-uri"),
               QStringLiteral("file:///home/u/second.png")});
    Gsettings({QStringLiteral("set"), QString::fromUtf8(schema), QStringLiteral("picture-options"),
               QStringLiteral("scaled")});
    Gsettings({QStringLiteral("set"), QString::fromUtf8(schema), QStringLiteral("secondary-color"),
               QStringLiteral("#ff0000")});
    Gsettings({QStringLiteral("set"), QString::fromUtf8(schema), QStringLiteral("color-shading-type"),
               QStringLiteral("horizontal")});
    // Four keys change one after another and may be reported in any number of calls, hence "more
    // than before" and no exact count. The next wait goes on until all four have reached the
    // answer.
    EXPECT_TRUE(until([&] { return told > before; })) << "the window was not told";
    EXPECT_TRUE(until([&] {
        const DesktopClock::UsersWallpaper users = desktop.usersWallpaper();
        return users.wallpaper && users.wallpaper->picture == "/home/u/second.png" &&
               users.wallpaper->style == WallpaperStyle::Scaled && users.wallpaper->shading == Shading::Horizontal &&
               users.wallpaper->endColour == qRgb(255, 0, 0);
    })) << "the answer is not the new pick";

    // The next minute's install changes the keys again, and nothing the user chose.
    const int picked = told;
    desktop.show(whole);
    ASSERT_TRUE(desktop.finish(QDeadlineTimer(test::MachineDeadlineMs(10000))));
    // The condition is always false, so this just keeps the event loop running for the given time.
    // Its result is of no interest; a late report has to have its chance before the counter is
    // compared.
    until([] { return false; }, 1500);  // whatever the store says of it arrives meanwhile
    EXPECT_EQ(told, picked);
    EXPECT_TRUE(shows("/home/u/second.png", WallpaperStyle::Scaled));
    desktop.giveBack();
    EXPECT_TRUE(desktop.end(QDeadlineTimer(test::MachineDeadlineMs(10000))));
    // giveBack leaves the user's values in the shared store, so they are cleared for the tests
    // that follow.
    for (const char* key : {"picture-uri", "picture-options", "secondary-color", "color-shading-type"})
        Reset(schema, key);
}

}  // namespace
}  // namespace kuvelo
