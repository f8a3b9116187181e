#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <string>

#include "app/Environment.h"
#include "clock/ClockFace.h"
#include "clock/ClockHands.h"
#include "clock/HandFigure.h"
#include "clock/WallpaperComposer.h"
#include "platform/BitmapFileWriter.h"
#include "platform/PictureFile.h"
#include "platform/ProgramDirectory.h"
#include "platform/widgets/Dispatcher.h"
#include "themes/Settings.h"

class QAction;
class QDialog;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kuvelo {

class ComboBox;
class Picture;
class SpinEdit;
class Timer;

inline constexpr uint16_t kRedrawInterval = 100;

// What the setup arrangement leaves below the group boxes for the check boxes
// and gaps: this much for the arrangement and a chosen picture, a little less
// after a theme switch.
inline constexpr int kSetupMargin = 71;
inline constexpr int kThemeSwitchMargin = 66;

enum class BorderStyle { Sizeable, Dialog };
enum class FormStyle { Normal, StayOnTop };

// The main window. Its methods are the handlers of its events and of its
// controls' events, each defined in the file of its subsystem; its state is
// plain variables: the current settings, and the figures and flags below.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(Environment& environment, QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    // The close steps; a close is never refused.
    void FormCloseQuery();
    void FormResize();
    void EndAppClick();
    // The session is about to end: the close steps run, the window stays.
    void QueryEndSession();

    void Timer1Timer();
    void CheckBox3Click();
    void SpinEdit3Change();
    void SpinEdit4Change();

    // Theme catalogue
    void ComboBox1Change();
    void ComboBox1Click();
    void ComboBox1KeyPress(QChar key);
    void Button4Click();
    void Button5Click();

    // Theme editing controls
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void Image1MouseDown(Qt::MouseButton button, int x, int y);
    // The keyboard's way to the picture's mouse: the arrow keys move the
    // pivots of the checked 中心 boxes a pixel (Shift: ten), and Return, Enter,
    // the menu key or Shift+F10 on the clock alone bring the setup controls
    // back as a double click does.
    void Image1KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // Schedule editor
    void SpecialClick();
    void Button6Click();
    void Button7Click();
    void CloseSchedulePage();
    void SpinEdit5Change();
    void SpinEdit6Change();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();

    // Help menu
    void ContClick();
    void VerClick();

    void ArrangeWindow(int16_t mode);
    void NormalClick();
    void KuveloClick();
    void Image1DblClick();
    void SmoothClick();
    void OverWallpaperClick();
    void StartAtLoginClick();
    void RestoreWallpaper();
    void InstallClockBitmap();
    // Whether the first tick puts the clock on the desktop: the wallpaper
    // mode outside a normal period of the schedule, or the clock-alone mode
    // in a scheduled desktop period.
    bool ClockGoesUpAtStart() const;

    void RedrawRequest();
    // The wall clock was set: a step that leaves the minute as the last tick
    // saw it only moves the next tick to the new minute's mark.
    void ClockStepped();
    void SettingsRead();
    void SettingsWrite();
    // Whether the last write of the settings succeeded (true before any).
    bool SettingsSaved() const { return settingsSaved_; }
    // The box that says a write converted "Env.ini" to UTF-8.
    void SayConvertedToUtf8();
    void LoadHourHand();
    void LoadMinuteHand();
    // The theme picture into Image2; an empty path gives the built-in picture.
    void LoadPicture(const std::string& file);
    void FillThemeList();
    // The clock-alone window's place, noted for the settings write at close.
    void RememberWindowPlace();
    bool IsNewThemeName(const std::string& name) const;
    std::string EnvIniFile() const { return env_.programDir + std::string(kSettingsFileName); }
    std::string ProgramDir() const { return env_.programDir; }
    std::string ClockBitmapFile() const { return env_.programDir + std::string(kClockBitmapName); }

    // The window's properties, with the rules the arrangements rely on:
    // setting the present value does nothing; a change of frame or form style
    // re-creates the window.
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle style);
    FormStyle formStyle() const { return formStyle_; }
    void setFormStyle(FormStyle style);
    QSize clientSize() const;
    void setClientSize(int width, int height);
    void setClientWidth(int width) { setClientSize(width, clientSize().height()); }
    void setClientHeight(int height) { setClientSize(clientSize().width(), height); }
    // The client area of the setup arrangement for a picture of the given
    // height: the group boxes' width and margins, their heights, the picture
    // and what lies below the groups (kSetupMargin or kThemeSwitchMargin).
    QSize SetupClientSize(int pictureHeight, int margin) const;
    void minimize();
    // The boxes of the window that were minimised come back with it.
    void RestoreMinimisedDialogs();
    // The open windows it owns take the re-created window as their owner.
    void ReownWindows();

    Environment& environment() { return env_; }
    Dispatcher& dispatcher() { return dispatch_; }

    // The current settings: what a start read, the controls changed and a close writes.
    Settings settings;
    HandFigure HourFigure{};
    HandFigure MinuteFigure{};
    bool LayoutPending = false;
    bool SetupPending = false;
    bool ThemeClickPending = false;
    // The schedule page was opened from the clock alone, which comes back
    // when the page closes.
    bool ScheduleFromClockAlone = false;
    // The files chosen last in the two file dialogs, on which they open next.
    std::string OpenDialog1File;
    std::string OpenDialog2File;

    // The controls, in their designed creation order.
    Picture* Image1 = nullptr;
    Picture* Image2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button2 = nullptr;
    SpinEdit* SpinEdit2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    ComboBox* ComboBox1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    SpinEdit* SpinEdit3 = nullptr;
    SpinEdit* SpinEdit4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    SpinEdit* SpinEdit5 = nullptr;
    SpinEdit* SpinEdit6 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    Timer* Timer1 = nullptr;

    // The About box, which the program start creates beside the window.
    QDialog* AboutBox = nullptr;

    QMenu* Func = nullptr;
    QAction* Normal = nullptr;
    QAction* Kuvelo = nullptr;
    QAction* Special = nullptr;
    QAction* Smooth = nullptr;
    QAction* OverWallpaperItem = nullptr;
    QAction* StartAtLogin = nullptr;
    QAction* EndApp = nullptr;
    QMenu* Help = nullptr;
    QAction* Cont = nullptr;
    QAction* Ver = nullptr;

signals:
    // The window has closed; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createPictures();
    void createHourHandGroup();
    void createMinuteHandGroup();
    void createPictureGroup();
    void createThemeGroup();
    void createPivotAndTestControls();
    void createSchedulePage();
    void createMenu();
    void connectHandlers();
    void restyle();
    void recreateWindow();
    void TakeRememberedPlace();
    // A window that grew is moved into the visible area of its monitor,
    // inside the frame's margins given (those of its new frame style).
    void KeepOnScreen(QMargins frame);
    // The margins of the frame the window manager last drew for a frame
    // style; the present frame's until it has drawn one.
    QMargins knownFrame(BorderStyle style) const;
    // Notes the window manager's frame once it has drawn one.
    void noteFrame();
    // The controls the clock alone leaves outside its window are hidden
    // there, so no key reaches them, and the focus goes to a control that shows.
    void SettleControls(int16_t mode);
    // What a screen reader says of the picture besides the time: the pivots
    // and the keys that work on it in this arrangement.
    void DescribePicture();
    void applyFixedSize();
    // The window had the keyboard before its re-creation and keeps it.
    void KeepActive();
    // The window's frame to the centre of its screen's available area.
    void centreOnScreen();
    QMargins frameMargins() const;  // the window manager's frame, none before it frames the window

    Environment& env_;
    Dispatcher dispatch_;
    BorderStyle borderStyle_ = BorderStyle::Sizeable;
    FormStyle formStyle_ = FormStyle::Normal;
    // While an arrangement changes the frame and the stacking both, the
    // window is re-created once at its end, not once for each: every
    // re-creation maps a new window, which the user sees flicker and which a
    // window manager may place anew.
    bool arranging_ = false;
    bool restyled_ = false;
    bool centred_ = false;
    bool centreFramePending_ = false;
    QSize askedSize_;  // the window's size as the program last set it
    bool placed_ = false;  // the remembered place was taken this run
    bool arranged_ = false;  // a setup or clock-alone arrangement was made this run
    int16_t scheduleOpenedIn_ = 0;  // the mode when the schedule page opened
    // The place a re-created window was asked to take, until the window
    // manager has framed it.
    bool placePending_ = false;
    bool minimisedUnframed_ = false;  // minimised before any window manager framed it
    QPoint placedAt_;
    // The frames the window manager drew, by frame style (sizeable, dialog).
    std::array<QMargins, 2> drawnFrame_{};
    std::array<bool, 2> frameDrawn_{};
    ClockFace face_;  // what the last tick drew, so the next redraws only the hands
    // "Kuvelo.bmp", written a minute at a time by the rows the hands change.
    BitmapFileWriter clockFile_{ClockBitmapFile()};
    // The clean picture at the screen's pixel ratio, and what it was made from.
    const Bitmap& ScaledCleanPicture(double scale);
    Bitmap scaledPicture_;
    int64_t scaledFrom_ = 0;
    double scaledAt_ = 0;
    QRgb scaledOn_ = 0;
    QImage scaledLayer_;  // the picture with its transparency at the ratio; null when it has none
    // The theme picture with its transparency; null when it has none.
    QImage PictureLayer;
    void SetPicture(LoadedPicture picture);
    // The clock over the user's wallpaper, and the picture it installs.
    WallpaperComposer over_{ReadWallpaperPicture};
    bool overMissed_ = false;  // the last composed minute was not written
    bool settingsSaved_ = true;
    int tickedMinute_ = -1;    // the minute of the day the last tick saw
    bool InstallOverWallpaper(double scale, const HandPlacements& at, bool smooth);
};

}  // namespace kuvelo
