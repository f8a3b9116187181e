#include "TestFiles.h"
#include "platform/ProgramDirectory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

using test::FilesIn;

// A scratch root laid out like a prefix: bin/, share/kuvelo/ and a data home.
class ProgramDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        dataHome_ = root_ + "/home/.local/share";
    }
    void TearDown() override
    {
        // Put back what a test took away, so the scratch directory goes.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root_, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }

    // What an installation puts in share/kuvelo.
    std::string makeShared() const
    {
        const std::string shared = root_ + "/share/kuvelo/";
        test::WriteFile(shared + "cat.bmp", "cat picture");
        test::WriteFile(shared + "cat-hour.hnd", "66,0,0,20,0\n127\n");
        test::WriteFile(shared + "cat-minute.hnd", "66,0,0,30,0\n127\n");
        test::WriteFile(shared + kStartingSettingsName, "[Default]\r\nSectName=Default\r\n");
        test::WriteFile(shared + "Kuvelo.html", "help");
        return shared;
    }

    kuvelo::test::ScratchDir dir_;
    std::string root_;
    std::string dataHome_;
};

TEST_F(ProgramDirectoryTest, SharedDataLiesBesideAnInstalledProgramOrWithTheProgram)
{
    const std::string bin = root_ + "/bin/";
    fs::create_directories(bin);
    EXPECT_EQ(SharedDataDir(bin), bin);
    EXPECT_EQ(SharedDataDir(root_ + "/bin"), bin);
    makeShared();
    EXPECT_EQ(SharedDataDir(bin), root_ + "/share/kuvelo/");
}

TEST_F(ProgramDirectoryTest, AWritableProgramOfItsOwnKeepsItsSettingsBesideItself)
{
    const std::string own = root_ + "/my clock";
    fs::create_directories(own);
    EXPECT_EQ(ChooseProgramDir(own, dataHome_, own + "/"), own + "/");
    EXPECT_FALSE(fs::exists(dataHome_));
}

TEST_F(ProgramDirectoryTest, AnInstalledProgramKeepsItsSettingsInTheDataHomeEvenWhereItCouldWrite)
{
    const std::string bin = root_ + "/bin/";
    fs::create_directories(bin);
    const std::string shared = makeShared();
    ASSERT_EQ(access(bin.c_str(), W_OK), 0);
    EXPECT_EQ(ChooseProgramDir(bin, dataHome_, shared), dataHome_ + "/Kuvelo/");
    EXPECT_TRUE(fs::is_directory(dataHome_ + "/Kuvelo"));
    // A data home written with a slash at its end gives the same directory.
    EXPECT_EQ(ChooseProgramDir(bin, dataHome_ + "/", shared), dataHome_ + "/Kuvelo/");
}

TEST_F(ProgramDirectoryTest, AProgramThatCannotWriteBesideItselfUsesTheDataHome)
{
    // Beneath a file nothing can be written, whoever runs the test.
    test::WriteFile(root_ + "/a file", "x");
    const std::string underFile = root_ + "/a file/bin/";
    EXPECT_EQ(ChooseProgramDir(underFile, dataHome_, underFile), dataHome_ + "/Kuvelo/");
    EXPECT_TRUE(fs::is_directory(dataHome_ + "/Kuvelo"));
}

TEST_F(ProgramDirectoryTest, AProgramInAReadOnlyDirectoryUsesTheDataHome)
{
    const std::string readOnly = root_ + "/read-only/";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(readOnly.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only directories (root)";
    EXPECT_EQ(ChooseProgramDir(readOnly, dataHome_, readOnly), dataHome_ + "/Kuvelo/");
    // A data home that cannot be made: the folder's own settings are read
    // where they are, rather than none at all. An installed copy still
    // names the data folder, which the start then reports.
    const std::string blocked = root_ + "/blocked/";
    fs::create_directories(blocked);
    fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ChooseProgramDir(readOnly, blocked + "share", readOnly), readOnly);
    EXPECT_EQ(ChooseProgramDir(readOnly, blocked + "share", root_ + "/share/kuvelo/"), blocked + "share/Kuvelo/");
}

TEST_F(ProgramDirectoryTest, AFirstStartGetsTheSamplesAndTheStartingSettings)
{
    const std::string shared = makeShared();
    const std::string programDir = ChooseProgramDir(root_ + "/bin", dataHome_, shared);
    EXPECT_EQ(ProvideStartingFiles(programDir, shared), "");
    EXPECT_EQ(FilesIn(programDir), (std::set<std::string>{"Env.ini", "cat.bmp", "cat-hour.hnd", "cat-minute.hnd"}));
    EXPECT_EQ(test::ReadFile(programDir + "Env.ini"), "[Default]\r\nSectName=Default\r\n");
    EXPECT_EQ(test::ReadFile(programDir + "cat.bmp"), "cat picture");
}

TEST_F(ProgramDirectoryTest, NoFileThatExistsIsEverReplaced)
{
    const std::string shared = makeShared();
    const std::string programDir = dataHome_ + "/Kuvelo/";

    // Settings of their own: the start provides nothing, not even a missing sample.
    test::WriteFile(programDir + "Env.ini", "[Default]\r\nSectName=猫\r\n");
    EXPECT_EQ(ProvideStartingFiles(programDir, shared), "");
    EXPECT_EQ(FilesIn(programDir), std::set<std::string>{"Env.ini"});
    EXPECT_EQ(test::ReadFile(programDir + "Env.ini"), "[Default]\r\nSectName=猫\r\n");

    // Settings gone but an edited hand kept: the hand stays, the rest comes back.
    fs::remove(programDir + "Env.ini");
    test::WriteFile(programDir + "cat-hour.hnd", "66,0,0,5,0\n127\n");
    EXPECT_EQ(ProvideStartingFiles(programDir, shared), "");
    EXPECT_EQ(test::ReadFile(programDir + "cat-hour.hnd"), "66,0,0,5,0\n127\n");
    EXPECT_EQ(test::ReadFile(programDir + "cat-minute.hnd"), "66,0,0,30,0\n127\n");
    EXPECT_EQ(test::ReadFile(programDir + "Env.ini"), "[Default]\r\nSectName=Default\r\n");
}

TEST_F(ProgramDirectoryTest, TheBuildDirectoryGetsItsSettingsFromTheStartingCopyBesideThem)
{
    const std::string build = root_ + "/build/";
    test::WriteFile(build + "cat.bmp", "cat picture");
    test::WriteFile(build + kStartingSettingsName, "[Default]\r\n");
    ASSERT_EQ(ChooseProgramDir(build, dataHome_, SharedDataDir(build)), build);
    EXPECT_EQ(ProvideStartingFiles(build, SharedDataDir(build)), "");
    EXPECT_EQ(FilesIn(build), (std::set<std::string>{"Env.ini", "Env.ini.start", "cat.bmp"}));
    EXPECT_EQ(test::ReadFile(build + "Env.ini"), "[Default]\r\n");
}

TEST_F(ProgramDirectoryTest, NothingToProvideIsAPlainFirstStart)
{
    const std::string alone = root_ + "/alone/";
    test::WriteFile(alone + "kuvelo", "program");
    EXPECT_EQ(ProvideStartingFiles(alone, SharedDataDir(alone)), "");
    EXPECT_EQ(FilesIn(alone), std::set<std::string>{"kuvelo"});

    // A program directory that cannot be made: no files, no exception.
    test::WriteFile(root_ + "/a file", "x");
    EXPECT_NO_THROW((void)ProvideStartingFiles(root_ + "/a file/Kuvelo/", makeShared()));
}

TEST_F(ProgramDirectoryTest, AFolderOfItsOwnThatCannotBeWrittenSeedsTheDataHomeWithItsSettings)
{
    // Standing in for a read-only folder: the program's own folder is given
    // as the shared data, as main does for a copy of its own.
    const std::string own = root_ + "/unpacked/";
    test::WriteFile(own + "Env.ini", "[Default]\r\nSectName=Sea\r\n");
    test::WriteFile(own + "sea.bmp", "sea picture");
    test::WriteFile(own + kStartingSettingsName, "[Default]\r\nSectName=Default\r\n");
    const std::string programDir = ChooseProgramDir(root_ + "/bin", dataHome_, own);
    EXPECT_EQ(ProvideStartingFiles(programDir, own), "");
    EXPECT_EQ(test::ReadFile(programDir + "Env.ini"), "[Default]\r\nSectName=Sea\r\n");
    EXPECT_EQ(test::ReadFile(programDir + "sea.bmp"), "sea picture");
}

TEST_F(ProgramDirectoryTest, WithoutADataHomeTheProgramsOwnFolderIsUsed)
{
    test::WriteFile(root_ + "/a file", "x");
    const std::string underFile = root_ + "/a file/bin/";
    EXPECT_EQ(ChooseProgramDir(underFile, "", underFile), underFile);
    EXPECT_FALSE(IsWritableDirectory(underFile));

    const struct {
        const char* xdgDataHome;
        const char* home;
        std::string dataHome;
    } rows[] = {
        {"/x/data", "/home/u", "/x/data"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"relative/data", "/home/u", "/home/u/.local/share"},  // only an absolute path counts
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"relative", "also relative", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DataHome(row.xdgDataHome, row.home), row.dataHome)
            << (row.xdgDataHome ? row.xdgDataHome : "(unset)") << ", " << (row.home ? row.home : "(unset)");
}

TEST_F(ProgramDirectoryTest, TheProgramFolderIsTheLinksBytesAsTheyAre)
{
    // 表示 in code page 932: 表 ends in the byte of a backslash, and the name
    // is no valid UTF-8.
    const std::string folder = root_ + "/\x95\x5c\x8e\xa6/";
    fs::create_directories(folder);
    std::ofstream(folder + "kuvelo") << "program";  // the bytes of the name as they are
    ASSERT_TRUE(fs::is_regular_file(folder + "kuvelo"));
    ASSERT_EQ(symlink((folder + "kuvelo").c_str(), (root_ + "/exe").c_str()), 0);
    EXPECT_EQ(ExecutableFile(root_ + "/exe"), folder + "kuvelo");
    EXPECT_EQ(ExecutableDirectory(root_ + "/exe"), folder);
    EXPECT_EQ(ExecutableDirectory(root_ + "/no such link"), std::nullopt);
    EXPECT_EQ(ExecutableDirectory(folder + "kuvelo"), std::nullopt) << "a plain file is no link";
}

}  // namespace
}  // namespace kuvelo
