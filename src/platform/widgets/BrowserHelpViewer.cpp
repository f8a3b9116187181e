#include "platform/widgets/BrowserHelpViewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace kuvelo {

BrowserHelpViewer::~BrowserHelpViewer()
{
    quit();
}

void BrowserHelpViewer::contents(QWidget*)
{
    if (!viewer_) {
        viewer_ = new QTextBrowser;
        viewer_->setAttribute(Qt::WA_DeleteOnClose);
        viewer_->setAttribute(Qt::WA_QuitOnClose, false);
        viewer_->setWindowTitle(QStringLiteral("Kuvelo ヘルプ"));
        viewer_->resize(640, 560);
    }
    if (QFileInfo::exists(document_))
        viewer_->setSource(QUrl::fromLocalFile(document_));
    else
        viewer_->setHtml(QStringLiteral("<h2>ヘルプファイルが見つかりません</h2><p>%1</p>")
                             .arg(document_.toHtmlEscaped()));
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

void BrowserHelpViewer::quit()
{
    if (viewer_)
        viewer_->close();
}

}  // namespace kuvelo
