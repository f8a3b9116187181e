#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <string>

#include "platform/HelpViewer.h"

namespace kuvelo {

// The help viewer: a window of the program showing the help document, an
// HTML file named by its path's bytes. A document that is missing, no
// regular file or larger than any guide is reported in the viewer's own window.
class BrowserHelpViewer final : public HelpViewer {
public:
    explicit BrowserHelpViewer(std::string document) : document_(std::move(document)) {}
    ~BrowserHelpViewer() override;

    // Opens the window on the top of the document, or brings the open one
    // forward and shows the top again.
    void contents(QWidget* owner) override;
    // Closes the window when this viewer opened it; otherwise does nothing.
    void quit() override;

    // The viewer's window, null until contents() first opens it.
    QTextBrowser* browser() const { return viewer_; }

private:
    void createWindow(QWidget* owner);
    void showDocument(const std::string& html);
    void showMissingDocument();

    std::string document_;
    QPointer<QTextBrowser> viewer_;
};

}  // namespace kuvelo
