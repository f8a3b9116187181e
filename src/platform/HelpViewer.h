#pragma once

#include <string>

class QWidget;

namespace kuvelo {

// Shows the program's help document.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Opens the viewer on the contents, or shows the contents again in the
    // viewer already open.
    virtual void contents(QWidget* owner) = 0;
    // Closes the viewer if this program opened it; otherwise does nothing.
    virtual void quit() = 0;
};

}  // namespace kuvelo
