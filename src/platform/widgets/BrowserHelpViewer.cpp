#include "platform/widgets/BrowserHelpViewer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

#include "platform/RegularFile.h"

namespace kuvelo {

namespace {

constexpr QSize kWindowSize{680, 600};
const char* const kFallbackTitle = "Kuvelo ヘルプ";
// Far above the guide's own size; a document larger than this is no guide.
constexpr int64_t kMaxHelpBytes = int64_t{16} * 1024 * 1024;

}  // namespace

BrowserHelpViewer::~BrowserHelpViewer()
{
    delete viewer_.data();
}

void BrowserHelpViewer::contents(QWidget* owner)
{
    if (!viewer_)
        createWindow(owner);
    // Read here, not by the browser: read by its path's bytes (a folder
    // named in another code page has no QString that names it), read afresh
    // at every request, and only a regular file of a guide's size.
    std::string html;
    if (ReadRegularFile(document_, kMaxHelpBytes, html) == ReadStatus::Read)
        showDocument(html);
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
    // A window of its own owned by the owner's (transient for it) and typed
    // as its dialog, so a window manager keeps it above the owner, the clock
    // kept on top included (Openbox keeps a normal window under it, owned or
    // not), and it goes and comes back with it; it keeps the boxes to
    // maximise and minimise a document's window has. Closing it only hides
    // it, so it is never deleted behind a pending request.
    viewer_ = new QTextBrowser(owner);
    viewer_->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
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

void BrowserHelpViewer::showDocument(const std::string& html)
{
    // Its links are places in itself, which the browser finds without a source.
    viewer_->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    const QString title = viewer_->documentTitle();
    viewer_->setWindowTitle(title.isEmpty() ? QString::fromUtf8(kFallbackTitle) : title);
}

void BrowserHelpViewer::showMissingDocument()
{
    const QString path = QString::fromStdString(document_);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    viewer_->setHtml(QStringLiteral("<h2>ヘルプファイルが見つかりません</h2>"
                                    "<p>ヘルプファイル「%1」を開けません。</p>"
                                    "<p>Kuvelo のプログラムと同じディレクトリに「%2」があるか確かめてください。</p>")
                         .arg(path.toHtmlEscaped(), name.toHtmlEscaped()));
    viewer_->setWindowTitle(QString::fromUtf8(kFallbackTitle));
}

}  // namespace kuvelo
