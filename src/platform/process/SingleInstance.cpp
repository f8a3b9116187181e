#include "platform/process/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kuvelo {

SingleInstance::SingleInstance(const QString& lockDir)
{
    QString dir = lockDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                    : lockDir;
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    lock_ = std::make_unique<QLockFile>(dir + QStringLiteral("/kuvelo.lock"));
    // A lock is stale only when its process is gone, never by age: the clock runs for weeks.
    lock_->setStaleLockTime(0);
}

bool SingleInstance::anotherIsRunning()
{
    if (lock_->isLocked())
        return false;
    if (lock_->tryLock(0)) {
        QFile::setPermissions(lock_->fileName(), QFile::ReadOwner | QFile::WriteOwner);
        return false;
    }
    return lock_->error() == QLockFile::LockFailedError;
}

}  // namespace kuvelo
