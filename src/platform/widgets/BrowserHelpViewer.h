#pragma once

#include <QPointer>
#include <QString>

#include "platform/HelpViewer.h"

class QTextBrowser;

namespace kuvelo {

// The help viewer: a window of the program showing the help document.
class BrowserHelpViewer final : public HelpViewer {
public:
    explicit BrowserHelpViewer(QString document) : document_(std::move(document)) {}
    ~BrowserHelpViewer() override;

    void contents(QWidget* owner) override;
    void quit() override;

private:
    QString document_;
    QPointer<QTextBrowser> viewer_;
};

}  // namespace kuvelo
