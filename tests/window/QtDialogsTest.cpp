// The real boxes as a Japanese user meets them: Qt's own texts in Japanese,
// the titles as given, the error box of a window not shown yet centred.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/QtJapanese.h"

using namespace kuvelo;

namespace {

// Runs inspect on the modal box the call opens, then closes it; a box that
// never opens fails the test instead of hanging it.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box->isVisible() && !seen) {
            seen = true;
            inspect(box);
            box->close();
        }
    });
    poll.start(20);
    QTimer::singleShot(3000, [&] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    open();
    EXPECT_TRUE(seen) << "no box opened";
}

QStringList ButtonTexts(QWidget* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible())
            texts << b->text().remove(QLatin1Char('&'));
    return texts;
}

class QtDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InstallQtJapanese(*QCoreApplication::instance())); }
    QtDialogs dialogs;
};

TEST_F(QtDialogsTest, TheQuestionAsksInJapaneseUnderItsOwnTitle)
{
    QWidget owner;
    owner.show();
    WhileModal([&] { dialogs.askYesNo(&owner, "[Sea]を削除します"); }, [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("警告"));
        const QStringList texts = ButtonTexts(box);
        EXPECT_TRUE(texts.join(u' ').contains(QStringLiteral("はい"))) << texts.join(u' ').toStdString();
        EXPECT_TRUE(texts.join(u' ').contains(QStringLiteral("いいえ"))) << texts.join(u' ').toStdString();
    });
}

TEST_F(QtDialogsTest, TheFileDialogOpensAndCancelsInJapanese)
{
    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("壁紙 (*.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    WhileModal([&] { dialog.exec(); }, [](QWidget* box) {
        const QString texts = ButtonTexts(box).join(u' ');
        EXPECT_TRUE(texts.contains(QStringLiteral("開く"))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.toStdString();
    });
}

TEST_F(QtDialogsTest, TheErrorBoxOfAWindowNotYetShownStandsInTheMiddleOfTheScreen)
{
    QWidget hidden;
    hidden.setGeometry(0, 0, 500, 400);
    WhileModal([&] { dialogs.errorBox(&hidden, "ビットマップイメージが不正です"); }, [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Kuvelo"));
        const QPoint off = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    });
}

// A window manager that honours the hints offers neither maximise nor minimise
// on a fixed-size dialog, and keeps one transient for its window above it;
// the clock's window is minimised on the desktop, and its boxes still belong to it.
TEST_F(QtDialogsTest, TheErrorBoxIsAFixedSizeDialogOfItsWindow)
{
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised window" : "shown window");
        QWidget owner;
        owner.show();
        if (minimised)
            owner.showMinimized();
        WhileModal([&] { dialogs.errorBox(&owner, "ファイル x は開けません"); }, [&](QWidget* box) {
            EXPECT_EQ(box->windowType(), Qt::Dialog);
            EXPECT_EQ(box->parentWidget(), &owner);
            EXPECT_EQ(box->minimumSize(), box->maximumSize());
            EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        });
    }
}

}  // namespace
