#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kuvelo {

// The boxes that wait for the user. Each runs the event loop while it is
// open, so ticks go on meanwhile. Tests script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A file-open dialog for existing files only. filter is like
    // "時計の針 (*.hnd)"; the dialog opens on initialFile (may be empty).
    // Empty when the user cancels.
    virtual std::optional<std::string> openFile(QWidget* parent, const std::string& filter,
                                                const std::string& initialFile) = 0;

    // A warning box titled "警告" with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const std::string& text) = 0;

    // The error box: a critical box titled "Kuvelo" with the message.
    virtual void errorBox(QWidget* parent, const std::string& message) = 0;
};

}  // namespace kuvelo
