// The help viewer against a scratch document, and the window's two help requests.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "FakeEnvironment.h"
#include "TestFiles.h"
#include "app/window/MainWindow.h"
#include "data/BuiltinPictures.h"
#include "platform/widgets/BrowserHelpViewer.h"

using namespace kuvelo;

namespace {

// Builds a guide whose title appears both as the window title and as the heading. The body is
// followed by 200 paragraphs and the anchor "end", so a test can tell documents apart by title and
// tell the top from the bottom by the scroll bar. Both arguments go in as they are, without
// escaping.
std::string Document(const char* title, const char* body)
{
    std::string html = "<html><head><meta charset=\"utf-8\"><title>";
    html += title;
    html += "</title></head><body><h1>";
    html += title;
    html += "</h1><p>";
    html += body;
    html += "</p>";
    // Long enough to scroll.
    for (int i = 0; i < 200; ++i)
        html += "<p>行 " + std::to_string(i) + "</p>";
    // The anchor stands last, so reaching it has to move the scroll bar away from 0.
    html += "<h2><a name=\"end\">おわり</a></h2></body></html>";
    return html;
}

// Counts hidden windows too, since topLevelWidgets() lists them. A second browser left behind out
// of sight would therefore be noticed.
int TopLevelBrowsers()
{
    // The comparison yields 0 or 1, so each QTextBrowser adds one and other widgets add nothing.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<QTextBrowser*>(w) != nullptr;
    return n;
}

// The viewer under test works on a document in a scratch folder, which a test may remove or
// rewrite between two requests.
class HelpViewerTest : public ::testing::Test {
protected:
    // Runs after the viewer has been built. The order does no harm, because the document is read
    // when contents() is called and not when the viewer is made.
    HelpViewerTest() { EXPECT_TRUE(test::WriteFile(path().toStdString(), Document("試験用ヘルプ", "はじめに"))); }

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("Kuvelo.html")); }

    // Has to come before viewer, whose initialiser calls path() and so needs the folder.
    kuvelo::test::ScratchDir dir;
    QWidget owner;
    BrowserHelpViewer viewer{path().toStdString()};
};

TEST_F(HelpViewerTest, ContentsOpensAWindowOfItsOwnOnTheDocument)
{
    ASSERT_EQ(viewer.browser(), nullptr);
    viewer.contents(&owner);
    QTextBrowser* window = viewer.browser();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &owner) << "owned, so kept above the owner";
    EXPECT_EQ(window->windowType(), Qt::Dialog) << "a normal window is kept under an owner on top";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowTitle(), "試験用ヘルプ");
    EXPECT_TRUE(window->toPlainText().contains("はじめに"));
    EXPECT_EQ(TopLevelBrowsers(), 1);
}

TEST_F(HelpViewerTest, ContentsAgainShowsTheTopInTheSameWindow)
{
    viewer.contents(&owner);
    QTextBrowser* window = viewer.browser();
    window->scrollToAnchor(QStringLiteral("end"));
    // Without this check the value of 0 further down would prove nothing, as the view might never
    // have left the top.
    ASSERT_GT(window->verticalScrollBar()->value(), 0);
    window->showMinimized();

    viewer.contents(&owner);
    // One request has to undo both the scrolling and the minimising, and do it in the window that
    // is already there.
    EXPECT_EQ(viewer.browser(), window);
    EXPECT_EQ(TopLevelBrowsers(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->verticalScrollBar()->value(), 0);

    // Closed by the user, it opens again, the same window.
    window->close();
    viewer.contents(&owner);
    // The same pointer again: closing only hid the window and did not delete it.
    EXPECT_EQ(viewer.browser(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HelpViewerTest, QuitClosesTheWindowThisViewerOpened)
{
    viewer.contents(&owner);
    QTextBrowser* window = viewer.browser();
    // The window must outlive quit() as an object, since it is asked about its visibility
    // afterwards.
    viewer.quit();
    EXPECT_FALSE(window->isVisible());
    // Already closed: nothing more happens.
    viewer.quit();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HelpViewerTest, QuitWithoutHavingOpenedDoesNothing)
{
    viewer.quit();
    // Quitting must not create the window just to close it.
    EXPECT_EQ(viewer.browser(), nullptr);
    EXPECT_EQ(TopLevelBrowsers(), 0);
}

TEST_F(HelpViewerTest, AMissingDocumentIsReportedInTheViewersOwnWindow)
{
    // Takes away the document that the fixture wrote.
    ASSERT_TRUE(QFile::remove(path()));
    viewer.contents(&owner);
    QTextBrowser* window = viewer.browser();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The message stands where the guide would be, and it names the file, so the reader can see
    // what is missing.
    EXPECT_TRUE(window->toPlainText().contains("ヘルプファイルが見つかりません"));
    EXPECT_TRUE(window->toPlainText().contains("Kuvelo.html"));

    // Put in place later, it is shown by the next request.
    ASSERT_TRUE(test::WriteFile(path().toStdString(), Document("新しいヘルプ", "届きました")));
    viewer.contents(&owner);
    // Read through the pointer from the first request, so the window that showed the message is
    // the one that now shows the guide.
    EXPECT_EQ(window->windowTitle(), "新しいヘルプ");
    EXPECT_TRUE(window->toPlainText().contains("届きました"));
}

TEST_F(HelpViewerTest, ADocumentChangedSinceIsShownAsItIsNow)
{
    viewer.contents(&owner);
    ASSERT_TRUE(test::WriteFile(path().toStdString(), Document("改訂版", "書き直しました")));
    // The path has not changed since the first request, so the new title can come only from
    // reading the file again.
    viewer.contents(&owner);
    EXPECT_EQ(viewer.browser()->windowTitle(), "改訂版");
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("書き直しました"));
}

// The document is read by its path's bytes, and only as a guide is: a folder
// named in code page 932 still holds it, and what is no guide is reported
// at once rather than read.
TEST(HelpDocumentTest, IsReadByItsBytesAndOnlyWhenItIsAGuide)
{
    kuvelo::test::ScratchDir dir;
    const std::string root = dir.path().toStdString();
    // The byte 0x95 cannot begin a UTF-8 character, so this name is not valid UTF-8. The file
    // system takes the bytes as they are.
    ASSERT_EQ(mkdir((root + "/\x95\x5c\x8e\xa6").c_str(), 0700), 0);
    // Each row makes its own file and says whether it should be shown. Opening a FIFO that has no
    // writer blocks a plain read, so a viewer that tried it would hang the test.
    const struct {
        const char* name;
        std::string path;
        std::function<void(const std::string&)> make;
        bool shown;
    } rows[] = {
        {"in a code page 932 folder", root + "/\x95\x5c\x8e\xa6/Kuvelo.html",
         // Not through a QString path, which cannot name the folder.
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << Document("試験用ヘルプ", "はじめに"); },
         true},
        {"a FIFO", root + "/fifo.html", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         false},
        {"a sparse 2 GB file", root + "/huge.html",
         [](const std::string& path) {
             // The start of the file is a proper guide, so it can be refused only for its size.
             test::WriteFile(path, Document("大きすぎる", ""));
             // The shift is done in off_t, because 2 << 30 is 2147483648, one more than a 32-bit
             // int can hold. The added part is a hole and takes up no disk space to speak of.
             ASSERT_EQ(truncate(path.c_str(), off_t{2} << 30), 0);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.make(row.path);
        // Given the path as bytes, with no QString in between.
        BrowserHelpViewer viewer(row.path);
        viewer.contents(nullptr);
        QTextBrowser* window = viewer.browser();
        ASSERT_NE(window, nullptr);
        // The message appears exactly when the row is not to be shown.
        EXPECT_EQ(window->toPlainText().contains("ヘルプファイルが見つかりません"), !row.shown);
        if (!row.shown)
            continue;
        EXPECT_EQ(window->windowTitle(), "試験用ヘルプ");
        // A link to a place in the document finds it.
        window->setSource(QUrl(QStringLiteral("#end")));
        // The link holds just a fragment, so it is resolved against the document's own address. A
        // value above 0 shows that this works for the oddly named folder too.
        EXPECT_GT(window->verticalScrollBar()->value(), 0);
    }
}

// The guide that ships: it opens under its title, and every link of its
// contents leads to a place in it.
TEST(ShippedGuide, OpensWithEveryLinkLeadingSomewhere)
{
    BrowserHelpViewer viewer(KUVELO_SOURCE_DIR "/data/help/Kuvelo.html");
    viewer.contents(nullptr);
    QTextBrowser* window = viewer.browser();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Kuvelo ヘルプ");
    EXPECT_FALSE(window->toPlainText().contains("見つかりません"));

    // Links and anchors are gathered over the whole document first and compared afterwards,
    // because the contents at the top point to places further down.
    QStringList links, anchors;
    for (QTextBlock block = window->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Links within the document alone are kept. The "#" is cut off so that "#end" can be
            // compared with the anchor name "end".
            if (format.anchorHref().startsWith('#'))
                links << format.anchorHref().mid(1);
            anchors << format.anchorNames();
        }
    // Guards the loop below, which would pass with nothing checked if no links had been found.
    EXPECT_GE(links.size(), 9);
    for (const QString& link : links)
        EXPECT_TRUE(anchors.contains(link)) << link.toStdString();

    // Saves pictures for looking at when the variable names a folder. Nothing is checked here, and
    // an ordinary run skips it.
    if (const QString dir = qEnvironmentVariable("KUVELO_DUMP_DIR"); !dir.isEmpty()) {
        window->grab().save(dir + "/HelpViewer.png");
        for (const QString& link : links) {
            window->scrollToAnchor(link);
            window->grab().save(dir + "/HelpViewer-" + link + ".png");
        }
    }
}

// The guide that ships, under a light and a dark palette: every piece of text,
// in whatever colour it is drawn, stands out from what it is drawn on (a
// background of its own, of its paragraph or of its table cell, laid over the
// page) by the contrast asked of body text, 4.5:1. A fixed light background
// under the palette's light text, or a fixed link blue on a dark page, fails.
TEST(ShippedGuide, EveryTextStandsOutUnderALightAndADarkPalette)
{
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](QColor a, QColor b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const auto over = [](QColor below, const QBrush& brush) {
        if (brush.style() == Qt::NoBrush)
            return below;
        const QColor top = brush.color();
        const double a = top.alphaF();
        return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                                static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                                static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
    };
    struct Scheme {
        const char* name;
        QColor base, text, link;
    };
    // Qt's own link blue, as a desktop theme that names no link colour leaves it.
    const Scheme schemes[] = {{"light", Qt::white, Qt::black, QColor(0x30, 0x8c, 0xc6)},
                              {"dark", QColor(0x24, 0x24, 0x24), QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x8c, 0xc6)}};
    const QPalette before = QApplication::palette();
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        QPalette palette = before;
        palette.setColor(QPalette::Base, scheme.base);
        palette.setColor(QPalette::Text, scheme.text);
        palette.setColor(QPalette::Link, scheme.link);
        QApplication::setPalette(palette);
        BrowserHelpViewer viewer(KUVELO_SOURCE_DIR "/data/help/Kuvelo.html");
        viewer.contents(nullptr);
        QTextDocument* document = viewer.browser()->document();
        const QColor page = over(scheme.base, document->rootFrame()->frameFormat().background());
        int pieces = 0;
        double lowest = 100;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QColor under = page;
            const QTextCursor at(block);
            if (QTextTable* table = at.currentTable())
                under = over(over(under, table->format().background()), table->cellAt(at).format().background());
            under = over(under, block.blockFormat().background());
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text().trimmed().isEmpty())
                    continue;
                const QTextCharFormat format = fragment.charFormat();
                const QColor ground = over(under, format.background());
                const QColor ink = format.foreground().style() == Qt::NoBrush ? scheme.text
                                                                              : over(ground, format.foreground());
                const double ratio = contrast(ink, ground);
                ++pieces;
                lowest = std::min(lowest, ratio);
                EXPECT_GE(ratio, 4.5) << "「" << fragment.text().left(30).toStdString() << "」 in "
                                      << ink.name().toStdString() << " on " << ground.name().toStdString();
            }
        }
        EXPECT_GT(pieces, 500) << "the guide's text was read";
        QApplication::setPalette(before);
    }
}

// The window asks for the contents from its menu, and closing it releases
// the viewer: the real one, and a recording one for closing without help.
TEST_F(HelpViewerTest, TheWindowOpensTheHelpAndClosingItClosesTheHelp)
{
    test::FakeEnvironment fake;
    // Built by hand from the fake's parts, with the fixture's real viewer in place of the
    // recording one. It is declared before the window that uses it.
    Environment environment{fake.programDir(), fake.time, fake.desktop, fake.dialogs, viewer};
    TForm1 form(environment);
    form.show();
    form.Cont->trigger();
    ASSERT_NE(viewer.browser(), nullptr);
    EXPECT_TRUE(viewer.browser()->isVisible());
    EXPECT_EQ(viewer.browser()->windowTitle(), "試験用ヘルプ");
    // Both sides are brought to one format first, since two QImages of different formats do not
    // compare as equal.
    EXPECT_EQ(viewer.browser()->windowIcon().pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ProgramIconImage(48).convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the program's icon";

    // One menu action has to close both windows.
    form.EndApp->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(viewer.browser()->isVisible());
}

TEST_F(HelpViewerTest, ClosingTheWindowAsksTheViewerToQuitOnce)
{
    test::FakeEnvironment fake;
    TForm1 form(fake.environment);
    form.show();
    form.close();
    // quit() is called even though no help was opened, and just once.
    EXPECT_EQ(fake.help.quitCalls, 1);
    EXPECT_EQ(fake.help.contentsCalls, 0);
}

}  // namespace
