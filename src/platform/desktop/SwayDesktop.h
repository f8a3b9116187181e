#pragma once

#include <QByteArray>
#include <QRgb>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Desktop.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

// sway's own wallpaper, through its IPC socket ($SWAYSOCK): sway starts and
// ends the swaybg itself, so none of Kuvelo's can outlive it.
class SwayDesktop final : public Desktop {
public:
    explicit SwayDesktop(std::string socketPath);

    // The background commands of the running configuration, as JSON; empty
    // when sway does not answer.
    std::string currentWallpaper() override;
    // "output NAME bg FILE center" on each output, FILE a picture of
    // exactly the output's size beside the clock bitmap ("Kuvelo-N.bmp",
    // under its alternating names): the clock centred on black, or the
    // output's part of a whole-screen picture; "output * ..." where every
    // output gets the same. No fallback colour: sway would keep it. A path
    // sway's parser cannot carry (a control character) is not sent.
    void install(const ClockPicture& clock) override;
    // Where the clock went up, gives every output its background of the
    // configuration as sway reads it now (so a configuration changed and
    // reloaded meanwhile wins), else as recorded; removes the alternating
    // names.
    void restore(const std::string& wallpaper) override;
    // While the clock is up: this sway's socket, since sway goes on showing
    // the clock after a Kuvelo that dies.
    std::string leftRunning() override;
    // Where the same sway still shows the clock of a Kuvelo that died, gives
    // every output its configured background back.
    void endLeftOver(const std::string& running) override;
    // The last background command of the configuration as sway reads it
    // now, as a picture in its mode or a colour; nullopt where sway does not
    // answer.
    std::optional<UserWallpaper> usersWallpaper(const std::string& recorded) override;

private:
    void run(const QByteArray& command);

    std::string socketPath_;
    ScreenFiles pieces_;
};

// i3-ipc message types sway answers.
enum class SwayMessage : quint32 { RunCommand = 0, GetOutputs = 3, GetVersion = 7, GetConfig = 9 };

// An active output: its name and its rectangle in pixels (the layout's
// coordinates times the output's scale).
struct SwayOutput {
    QString name;
    QRect pixels;
};
std::vector<SwayOutput> SwayOutputs(const std::string& socketPath);

// The output's name as one argument of a sway command.
QString SwayOutputArgument(const QString& name);

// What an output of this sway version shows where no swaybg paints: sway
// cleared it 0.25 grey; from 1.10 on, its scene graph leaves it black.
QRgb SwayBareColour(int major, int minor);

// The wallpaper a background command shows ("output * bg FILE MODE
// [#COLOUR]", as SwayBackgroundCommands gives them): its file (relative
// ones in configDir, which ends with '/'), the style its mode means, the
// colour around it (bare where none is given); nullopt where the file is no
// plain path (a variable, a command substitution).
std::optional<UserWallpaper> SwayUsersWallpaper(const QString& command, const std::string& configDir, QRgb bare);

// One request and its reply's payload over the socket; nullopt when sway
// cannot be reached or does not answer in time.
std::optional<QByteArray> SwayRequest(const std::string& socketPath, SwayMessage type, const QByteArray& payload);

// The path as one argument of a sway command: sway splits the command, then
// hands the file to wordexp, so every character either stage would read is
// escaped. Empty when the path holds a control character, which sway's
// command reader cannot carry.
QByteArray SwayFileArgument(std::string_view path);

// The "output NAME bg ..." commands that give back the backgrounds a sway
// configuration sets (single lines and "output NAME { ... }" blocks), the
// user's own text kept as written. Outputs that the configuration gives no
// background get sway's bare colour first, so the clock does not stay on
// them. (sway has no command that takes a background away again; sway
// 1.10's own swaybg with no background shows that bare colour too.)
QStringList SwayBackgroundCommands(const QString& config, QRgb bare);

}  // namespace kuvelo
