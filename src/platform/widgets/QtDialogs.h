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

    // The program ends: every box that is up closes, as its Cancel, No or OK
    // would (an error's message said on stderr), and none opens from now on:
    // an error is said on stderr, a question answered No, a file not chosen.
    void endAll();

private:
    bool ending_ = false;
};

}  // namespace kuvelo
