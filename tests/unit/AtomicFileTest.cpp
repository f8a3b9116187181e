/*
 * Runs Kuvelo's whole-file writes, its copy, its sweep of temporaries and its first-start setup on
 * real files in a scratch folder. The tests mostly follow one path: put old content in place, act,
 * then read the file back and list the folder. The listing matters as much as the content, since a
 * temporary left behind shows up only there. The umask, the file size limit and a signal
 * disposition are changed for the whole process, so the tests put them back before going on.
 */
#include "TestFiles.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <set>

namespace kuvelo {
namespace {

namespace fs = std::filesystem;
using AtLink = AtomicFile::AtLink;
using Durability = AtomicFile::Durability;

using test::FilesIn;

class AtomicFileTest : public ::testing::Test {
protected:
    // Must stay declared before dir_, which is initialised from its path. The fixture is built
    // anew for each test, so each starts with an empty folder.
    QTemporaryDir scratch_;
    // Ends in a slash, so tests append bare names to it.
    std::string dir_ = scratch_.path().toStdString() + "/";
};

// traced_folder_sync.sh runs this under strace and finds the folder synced
// after each rename of a Synced write, and not after the picture's.
TEST_F(AtomicFileTest, SyncedAndRenamedWritesEachPutTheirFileInPlace)
{
    const struct {
        const char* folder;
        const char* name;
        Durability durability;
    } rows[] = {
        {"sync-picture", "Kuvelo.bmp", Durability::Renamed},
        {"sync-settings", "Env.ini", Durability::Synced},
        {"sync-record", "Kuvelo.restore", Durability::Synced},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = dir_ + row.folder;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string path = folder + "/" + row.name;
        // The first write makes the file and the second replaces it, so both cases run under each
        // durability.
        ASSERT_TRUE(WriteFileAtomically(path, "old", AtLink::Replace, row.durability));
        ASSERT_TRUE(WriteFileAtomically(path, "new", AtLink::Replace, row.durability));
        EXPECT_EQ(test::ReadFile(path), "new");
        EXPECT_EQ(FilesIn(folder), std::set<std::string>{row.name});
    }
}

TEST_F(AtomicFileTest, ALinkIsReplacedOrWrittenThroughAsAsked)
{
    fs::create_directories(dir_ + "elsewhere");
    // linkHolds is what reading by the link's name gives. Replace puts a regular file there and
    // the target keeps "old"; WriteThrough changes the target, so both names read "new" and the
    // link stays.
    const struct {
        AtLink atLink;
        const char* linkHolds;
        const char* targetHolds;
        bool linkStays;
    } rows[] = {
        {AtLink::Replace, "new", "old", false},
        {AtLink::WriteThrough, "new", "new", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.linkStays ? "write through" : "replace");
        const std::string target = dir_ + "elsewhere/target";
        const std::string name = dir_ + "name";
        // Removes the link or file itself, never a link's target. The first row leaves a regular
        // file under this name, and create_symlink would fail on it.
        fs::remove(name);
        test::WriteFile(target, "old");
        fs::create_symlink(target, name);
        ASSERT_TRUE(WriteFileAtomically(name, "new", row.atLink, Durability::Synced));
        EXPECT_EQ(test::ReadFile(name), row.linkHolds);
        EXPECT_EQ(test::ReadFile(target), row.targetHolds);
        EXPECT_EQ(fs::is_symlink(name), row.linkStays);
        EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"elsewhere", "name"}));
        // A write through the link must leave no temporary beside the target either.
        EXPECT_EQ(FilesIn(dir_ + "elsewhere"), std::set<std::string>{"target"});
    }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    const std::string file = dir_ + "Env.ini";
    test::WriteFile(file, "old");
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
    // that took a fresh mode would show there.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(file, "new", AtLink::WriteThrough, Durability::Synced));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Fixed so that the result is known: 0666 without the bits of 022 is 0644. The umask belongs
    // to the whole process, so it is restored before the check, which could fail.
    const mode_t mask = umask(022);
    ASSERT_TRUE(WriteFileAtomically(dir_ + "new.bmp", "x", AtLink::Replace, Durability::Renamed));
    umask(mask);
    EXPECT_EQ(fs::status(dir_ + "new.bmp").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

TEST_F(AtomicFileTest, AWriteNotCommittedOrFailingLeavesTheOldFileAndNothingElse)
{
    const std::string file = dir_ + "Kuvelo.bmp";
    test::WriteFile(file, "old");
    {
        // Goes out of scope without a commit, so the destructor alone has to remove the
        // half-written temporary.
        AtomicFile abandoned(file, AtLink::Replace, Durability::Renamed);
        ASSERT_TRUE(abandoned.open());
        ASSERT_TRUE(abandoned.write("half", 4));
    }
    EXPECT_EQ(test::ReadFile(file), "old");
    EXPECT_EQ(FilesIn(dir_), std::set<std::string>{"Kuvelo.bmp"});

    // A folder that does not exist: nothing can be made.
    EXPECT_FALSE(WriteFileAtomically(dir_ + "gone/Kuvelo.bmp", "new", AtLink::Replace, Durability::Renamed));
    // A name that is a folder: the rename fails and the temporary goes.
    fs::create_directories(dir_ + "folder.bmp/inside");
    // The temporary can be made here, as its folder exists; only the final rename onto a directory
    // fails. That tests the cleanup after a late failure, where the missing folder above fails
    // early.
    EXPECT_FALSE(WriteFileAtomically(dir_ + "folder.bmp", "new", AtLink::Replace, Durability::Renamed));
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"Kuvelo.bmp", "folder.bmp"}));
}

TEST_F(AtomicFileTest, ACopyIfAbsentNeverTakesANameThatIsThere)
{
    test::WriteFile(dir_ + "from", "sample");
    // The link's target does not exist, so a check that follows links would call the name free. It
    // is taken all the same.
    fs::create_symlink(dir_ + "elsewhere", dir_ + "dangling");
    EXPECT_TRUE(CopyFileAtomically(dir_ + "from", dir_ + "to", true));
    EXPECT_EQ(test::ReadFile(dir_ + "to"), "sample");
    // Content unlike the source, so that an overwrite by the next copy would be seen.
    test::WriteFile(dir_ + "to", "edited");
    EXPECT_FALSE(CopyFileAtomically(dir_ + "from", dir_ + "to", true));
    EXPECT_FALSE(CopyFileAtomically(dir_ + "from", dir_ + "dangling", true));
    EXPECT_EQ(test::ReadFile(dir_ + "to"), "edited");
    EXPECT_TRUE(fs::is_symlink(dir_ + "dangling"));
    // Passing false rules out a taken name as the cause of the refusal. Reading this device to its
    // end would never finish.
    EXPECT_FALSE(CopyFileAtomically("/dev/zero", dir_ + "zero", false)) << "only a regular file is copied";
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"from", "to", "dangling"}));
}

// A full disk, as the write sees it: no file may grow past a few bytes.
class FullDisk {
public:
    // The limit and the signal setting hold for the whole process, so while this object lives no
    // test file larger than the given bytes can be written either.
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        // Only the soft limit drops. The hard one stays, since an unprivileged process could not
        // raise it again in the destructor.
        const rlimit small{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        // The limit goes back first: with the default action restored while the small limit still
        // held, an oversized write would kill the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit old_{};
};

TEST_F(AtomicFileTest, OnlyStaleTemporariesOfKuvelosOwnFilesAreSweptUp)
{
    // A swept name has a leading dot, a file name Kuvelo writes, another dot and eight lowercase
    // hex digits, and the file is old. The rows left alone each break one of these rules or more,
    // such as seven digits in ".Env.ini.1a2b3c4".
    const struct {
        const char* name;
        bool old;
        bool swept;
    } rows[] = {
        {".Env.ini.1a2b3c4d", true, true},
        {".Kuvelo.restore.00ff00ff", true, true},
        {".Kuvelo-a.bmp.deadbeef", true, true},
        {".cat-hour.hnd.12345678", true, true},
        {".Env.ini.1a2b3c4e", false, false},   // a write of another copy, under way
        {".notes.txt.1a2b3c4d", true, false},  // not a name Kuvelo writes
        {".Env.ini.1A2B3C4D", true, false},
        {".Env.ini.1a2b3c4", true, false},
        {"Env.ini.1a2b3c4d", true, false},
        {"Env.ini", true, false},
    };
    for (const auto& row : rows) {
        test::WriteFile(dir_ + row.name, "bytes");
        if (row.old)
            fs::last_write_time(dir_ + row.name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    // Neither a folder nor a link is a temporary, whatever its name.
    fs::create_directory(dir_ + ".Kuvelo.bmp.aaaaaaaa");
    // Env.ini was made five minutes old above, so a sweep that followed links would see an old
    // regular file here.
    fs::create_symlink(dir_ + "Env.ini", dir_ + ".Kuvelo.bmp.bbbbbbbb");
    // Made old as well, so that its age cannot be what spares the folder.
    fs::last_write_time(dir_ + ".Kuvelo.bmp.aaaaaaaa", fs::file_time_type::clock::now() - std::chrono::minutes(5));

    RemoveStaleTemporaries(dir_);
    const std::set<std::string> left = FilesIn(dir_);
    for (const auto& row : rows)
        EXPECT_EQ(left.count(row.name), row.swept ? 0u : 1u) << row.name;
    EXPECT_EQ(left.count(".Kuvelo.bmp.aaaaaaaa"), 1u);
    EXPECT_EQ(left.count(".Kuvelo.bmp.bbbbbbbb"), 1u);
}

TEST_F(AtomicFileTest, AFirstStartOnAFullDiskLeavesNoPartOfAnyFile)
{
    const std::string shared = dir_ + "share/";
    const std::string programDir = dir_ + "home/Kuvelo/";
    fs::create_directories(programDir);
    test::WriteFile(shared + "a.hnd", "66,0,0,40,0,127\r\n");  // fits, and is left out all the same
    test::WriteFile(shared + "sea.bmp", std::string(100'000, 's'));
    // 10,011 bytes, over the limit of 4096 set below, as is the picture; the 17 bytes of a.hnd
    // would fit.
    test::WriteFile(shared + kStartingSettingsName, "[Default]\r\n" + std::string(10'000, ';'));
    test::WriteFile(programDir + "Kuvelo.bmp", "old");
    {
        // Set only after the files above are written, because the limit would stop them too, and
        // lifted at the end of the block before the results are read.
        const FullDisk full(4096);
        EXPECT_EQ(ProvideStartingFiles(programDir, shared),
                  "最初の起動のファイルを " + programDir + " に用意できません: 書き込めません")
            << "said at once";
        // The same limit met while replacing a file: 10,000 bytes do not fit, and the old picture
        // must survive.
        EXPECT_FALSE(WriteFileAtomically(programDir + "Kuvelo.bmp", std::string(10'000, 'n'), AtLink::Replace,
                                         Durability::Renamed));
    }
    EXPECT_EQ(FilesIn(programDir), std::set<std::string>{"Kuvelo.bmp"}) << "no sample, no Env.ini, no temporary";
    EXPECT_EQ(test::ReadFile(programDir + "Kuvelo.bmp"), "old");
}

}  // namespace
}  // namespace kuvelo
