#include "platform/ShowRequest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstring>
#include <future>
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
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socketFile).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_EQ(AskRunningClockToShow(socketFile, 1000), ShowAnswer::NoneRunning) << "a dead clock's socket";

    // Something else listens there and says nothing of ours.
    QLocalServer other;
    QLocalServer::removeServer(socketFile);
    ASSERT_TRUE(other.listen(socketFile));
    QObject::connect(&other, &QLocalServer::newConnection, [&other] {
        QLocalSocket* socket = other.nextPendingConnection();
        socket->write("what?\n");
        socket->flush();
    });
    EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::NoAnswer);
}

TEST_F(ShowRequestTest, ANewClockTakesOverTheSocketADeadOneLeft)
{
    {
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(socketFile));
        // Left behind as a crash leaves it: the file stays, nobody listens.
        const QByteArray kept = QFile::encodeName(socketFile) + ".kept";
        ASSERT_EQ(::link(QFile::encodeName(socketFile).constData(), kept.constData()), 0);
        dead.close();
        ASSERT_EQ(::rename(kept.constData(), QFile::encodeName(socketFile).constData()), 0);
    }
    ASSERT_TRUE(QFile::exists(socketFile));
    ShowListener listener(socketFile);
    ASSERT_TRUE(listener.isListening());
    EXPECT_EQ(AskWhileServing(socketFile), ShowAnswer::Shown);
}

}  // namespace
}  // namespace kuvelo
