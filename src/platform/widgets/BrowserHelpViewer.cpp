#include "platform/widgets/BrowserHelpViewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace kuvelo {

namespace {

constexpr QSize kWindowSize{680, 600};
const char* const kFallbackTitle = "Kuvelo ヘルプ";

}  // namespace

BrowserHelpViewer::~BrowserHelpViewer()
{
    delete viewer_.data();
}

void BrowserHelpViewer::contents(QWidget* owner)
{
    if (!viewer_)
        createWindow(owner);
    const QFileInfo file(document_);
    if (file.isFile() && file.isReadable())
        showDocument();
    else
        showMissingDocument();
    viewer_->horizontalScrollBar()->setValue(0);
    viewer_->verticalScrollBar()->setValue(0);
    viewer_->setWindowState(viewer_->windowState() & ~Qt::WindowMinimized);
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

void BrowserHelpViewer::quit()
{
    if (viewer_ && viewer_->isVisible())
        viewer_->close();
}

void BrowserHelpViewer::createWindow(QWidget* owner)
{
    // A window of its own, not the owner's child: it must not be minimised or
    // kept on top with the clock. Closing it only hides it, so it is never
    // deleted behind a pending request.
    viewer_ = new QTextBrowser;
    viewer_->setObjectName(QStringLiteral("HelpViewer"));
    viewer_->setAttribute(Qt::WA_QuitOnClose, false);
    viewer_->setOpenExternalLinks(true);
    viewer_->setWindowTitle(QString::fromUtf8(kFallbackTitle));
    viewer_->resize(kWindowSize);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        viewer_->move(area.center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));
    }
}

void BrowserHelpViewer::showDocument()
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(document_).absoluteFilePath());
    // The same source is not read again by setSource; reload picks up a
    // document that was missing or has changed since.
    if (viewer_->source() == url)
        viewer_->reload();
    else
        viewer_->setSource(url);
    const QString title = viewer_->documentTitle();
    viewer_->setWindowTitle(title.isEmpty() ? QString::fromUtf8(kFallbackTitle) : title);
}

void BrowserHelpViewer::showMissingDocument()
{
    const QFileInfo file(document_);
    viewer_->setHtml(QStringLiteral("<h2>ヘルプファイルが見つかりません</h2>"
                                    "<p>ヘルプファイル「%1」を開けません。</p>"
                                    "<p>Kuvelo のプログラムと同じディレクトリに「%2」があるか確かめてください。</p>")
                         .arg(file.absoluteFilePath().toHtmlEscaped(), file.fileName().toHtmlEscaped()));
    viewer_->setWindowTitle(QString::fromUtf8(kFallbackTitle));
}

}  // namespace kuvelo
