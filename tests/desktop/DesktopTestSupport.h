#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace kuvelo::test {

// A directory name that breaks anything that goes through a shell or
// unescaped text: quotes, an apostrophe, a command substitution, a newline,
// spaces and non-ASCII letters.
inline const char* const kHostileName = "it's \"q\" $(touch pwned) a\nb 時計 ü";

// QtDBus and QProcess want an application object; gtest_main makes none.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "kuvelo-desktop-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A scratch directory with a hostile subdirectory for the program's files.
class Scratch {
public:
    Scratch()
    {
        EXPECT_TRUE(root_.isValid());
        EXPECT_TRUE(QDir(root_.path()).mkpath(QString::fromUtf8(kHostileName)));
    }
    std::string path() const { return root_.path().toStdString(); }
    // The hostile program directory, ending with '/'.
    std::string programDir() const { return path() + "/" + kHostileName + "/"; }

private:
    QTemporaryDir root_;
};

inline void WriteFile(const std::string& path, const QByteArray& contents)
{
    // Replaced by rename, as Kuvelo writes its bitmap: a new file each time.
    QSaveFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    ASSERT_TRUE(file.commit());
}

inline QByteArray ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private session bus for one test suite.
class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        if (daemon_.waitForStarted(5000))
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
            }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace kuvelo::test
