/*
 * Implements the Dialogs interface with modal Qt boxes: a call returns once the user has closed
 * its box, and openFile() gives nullopt on cancel.
 */
#pragma once

#include "platform/Dialogs.h"

namespace kuvelo {

// The real boxes: QFileDialog and QMessageBox.
class QtDialogs final : public Dialogs {
public:
    std::optional<std::string> openFile(QWidget* parent, const std::string& filter,
                                        const std::string& initialFile) override;
    bool askYesNo(QWidget* parent, const std::string& text) override;
    void errorBox(QWidget* parent, const std::string& message) override;
};

}  // namespace kuvelo
