#pragma once

class QCoreApplication;

namespace kuvelo {

// Qt's own texts (the buttons of message boxes, the file dialog) in Japanese,
// as the rest of the interface is, whatever the user's locale. False when
// Qt's Japanese translation is not installed; the texts then stay English.
bool InstallQtJapanese(QCoreApplication& app);

}  // namespace kuvelo
