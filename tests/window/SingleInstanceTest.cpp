// One Kuvelo at a time: the lock in the runtime directory.
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/process/SingleInstance.h"

using namespace kuvelo;

namespace {

TEST(SingleInstance, TheSecondGivesWayAndALockOfACrashedRunIsTakenOver)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        EXPECT_FALSE(first.anotherIsRunning());
        SingleInstance second(dir.path());
        EXPECT_TRUE(second.anotherIsRunning());
        EXPECT_EQ(QFile::permissions(dir.path() + "/kuvelo.lock") & (QFile::ReadOther | QFile::ReadGroup),
                  QFile::Permissions()) << "the lock is the user's own";
    }
    // A run that died left its lock behind, naming a process that is gone.
    QFile stale(dir.path() + "/kuvelo.lock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("2147483000\nkuvelo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    SingleInstance next(dir.path());
    EXPECT_FALSE(next.anotherIsRunning());
}

}  // namespace
