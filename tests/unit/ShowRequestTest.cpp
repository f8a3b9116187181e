#include "platform/ShowRequest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QTemporaryDir>
#include <cstring>
#include <future>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kuvelo {
namespace {

// The request blocks, so it runs beside the event loop that serves it.
ShowAnswer AskWhileServing(const QString& socketFile)
{
    std::future<ShowAnswer> answer =
        std::async(std::launch::async, [socketFile] { return AskRunningClockToShow(socketFile, 5000); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

// A socket bound to file that listens or not, as other programs or a dead
// clock leave one.
int BoundSocket(const QString& file, bool listening)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(file).constData(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && ::listen(fd, 1) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ShowRequestTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[5] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString socketFile = dir.filePath(QStringLiteral("kuvelo.show"));
};

TEST_F(ShowRequestTest, TheRunningClockIsAskedAndAnswers)
{
    ShowListener listener(socketFile);
    ASSERT_TRUE(listener.isListening());
    int requests = 0;
    QObject::connect(&listener, &ShowListener::showRequested, [&requests] { ++requests; });
    EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::Shown);
    EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::Shown);
    EXPECT_EQ(requests, 2);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(socketFile).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << "the socket is open to others";
}

TEST_F(ShowRequestTest, NoClockListeningIsToldApartFromOneThatDoesNotAnswer)
{
    EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NoneRunning) << "no socket";

    // What a killed clock leaves: a socket nobody listens on.
    const int dead = BoundSocket(socketFile, false);
    ASSERT_GE(dead, 0);
    ::close(dead);
    EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NoneRunning) << "a dead clock's socket";

    // Something else listens there and says nothing of ours.
    ASSERT_EQ(::unlink(QFile::encodeName(socketFile).constData()), 0);
    const int other = BoundSocket(socketFile, true);
    ASSERT_GE(other, 0);
    std::thread answering([other] {
        const int caller = ::accept(other, nullptr, nullptr);
        ::send(caller, "what?\n", 6, MSG_NOSIGNAL);
        char ignored[16];
        while (::recv(caller, ignored, sizeof ignored, 0) > 0) {
        }
        ::close(caller);
    });
    EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NoAnswer);
    answering.join();
    ::close(other);

    // Something listens and never answers: the caller gives up in time.
    ASSERT_EQ(::unlink(QFile::encodeName(socketFile).constData()), 0);
    const int silent = BoundSocket(socketFile, true);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(AskRunningClockToShow(socketFile, 200), ShowAnswer::NoAnswer);
    ::close(silent);
}

TEST_F(ShowRequestTest, ANewClockTakesOverTheSocketADeadOneLeft)
{
    const int dead = BoundSocket(socketFile, true);
    ASSERT_GE(dead, 0);
    ::close(dead);  // as a crash leaves it: the file stays, nobody listens
    ASSERT_TRUE(QFile::exists(socketFile));
    {
        ShowListener listener(socketFile);
        ASSERT_TRUE(listener.isListening());
        EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::Shown);
        // A caller that says too much without a line, or hangs up, takes nothing down.
        const int chatty = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socketFile).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(chatty, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string noise(200, 'x');
        ::send(chatty, noise.data(), noise.size(), MSG_NOSIGNAL);
        QCoreApplication::processEvents();
        ::close(chatty);
        EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::Shown);
    }
    EXPECT_FALSE(QFile::exists(socketFile)) << "the closed clock's socket stays";
    EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NoneRunning);
}


// A folder or a file at the socket's name is the user's: left as it is, and
// both the clock that cannot listen there and a --show say so, where the
// clock would otherwise run with no way back and --show wait in vain.
TEST_F(ShowRequestTest, SomethingElseAtTheSocketsNameIsLeftAndSaid)
{
    const auto folder = [&] { ASSERT_TRUE(QDir().mkpath(socketFile)); };
    const auto file = [&] {
        QFile made(socketFile);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    };
    for (const auto& make : {std::function<void()>(folder), std::function<void()>(file)}) {
        make();
        {
            ShowListener listener(socketFile);
            EXPECT_FALSE(listener.isListening());
            EXPECT_NE(listener.problem().find(QFile::encodeName(socketFile).toStdString()), std::string::npos)
                << listener.problem();
        }
        EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NotASocket);
        EXPECT_TRUE(QFileInfo::exists(socketFile)) << "the user's file was removed";
        ASSERT_TRUE(QDir(socketFile).removeRecursively() || QFile::remove(socketFile));
    }
}

}  // namespace
}  // namespace kuvelo
