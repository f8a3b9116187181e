#include "app/window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <utility>

#include "app/window/DesignedFont.h"
#include "data/BuiltinPictures.h"
#include "platform/Autostart.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"

namespace kuvelo {

namespace {

// The window's client area (under the menu bar) as designed: the outer
// 509 x 439 less the classic sizeable frame (4 px a side), caption (20 px)
// and menu bar (19 px).
constexpr QSize kDesignedClientSize{501, 392};
constexpr uint16_t kDesignedTimerInterval = 1000;

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

constexpr int kFontPixels = 16;

template <typename W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* l = place(new QLabel(QString::fromUtf8(caption), parent), left, top, width, height);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QGroupBox* groupBox(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    return place(new GroupBox(QString::fromUtf8(caption), parent), left, top, width, height);
}

QLineEdit* edit(QWidget* parent, int left, int top, int width, int height)
{
    auto* e = place(new QLineEdit(parent), left, top, width, height);
    e->setReadOnly(true);
    return e;
}

QPushButton* button(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* b = place(new PushButton(QString::fromUtf8(caption), parent), left, top, width, height);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* caption, int left, int top, int width, int height,
                    bool checked)
{
    auto* c = place(new QCheckBox(QString::fromUtf8(caption), parent), left, top, width, height);
    c->setChecked(checked);
    return c;
}

SpinEdit* spinEdit(QWidget* parent, int minimum, int maximum, int value, int left, int top, int width,
                   int height)
{
    return place(new SpinEdit(minimum, maximum, value, parent), left, top, width, height);
}

// What a screen reader says for a control, where its caption alone would not
// tell it from another or no caption stands beside it; the description says
// what a tooltip would.
void name(QWidget* widget, const char* accessibleName, const char* description = nullptr)
{
    widget->setAccessibleName(QString::fromUtf8(accessibleName));
    if (description)
        widget->setAccessibleDescription(QString::fromUtf8(description));
}

// The keyboard order among the controls of one parent, in the given order.
void tabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace

namespace {

// A frame the window manager has drawn: right after the map some give the
// window a frame of 1 x 1 pixel around it, which reads as negative margins,
// and none before they frame it at all.
bool IsDrawnFrame(QMargins margins)
{
    return !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0
           && margins.bottom() >= 0;
}

}  // namespace

TForm1::TForm1(Environment& environment, QWidget* parent)
    : QMainWindow(parent), env_(environment), dispatch_(environment.dialogs, this)
{
    setWindowTitle(QStringLiteral("Kuvelo"));
    // Every window of the program carries the icon, the help viewer's and
    // the boxes' included.
    QIcon icon;
    for (const int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    setObjectName(QStringLiteral("Form1"));
    setFont(DesignedFont(kFontPixels));
    setCentralWidget(new QWidget(this));

    createPictures();
    createHourHandGroup();
    createMinuteHandGroup();
    createPictureGroup();
    createThemeGroup();
    createPivotAndTestControls();
    createSchedulePage();
    createMenu();
    Timer1 = new Timer(kDesignedTimerInterval, this);

    recreateWindow();
    setClientSize(kDesignedClientSize.width(), kDesignedClientSize.height());
    ComboBox1->setFocus();
    connectHandlers();
    // The desktop answers later, on this thread: a new wallpaper of the
    // user's is drawn under the clock at once, a problem said once.
    env_.desktop.listen([this] { RedrawRequest(); },
                        [this](const std::string& problem) { env_.dialogs.errorBox(this, problem); });

    dispatch_.run([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    env_.desktop.listen(nullptr, nullptr);
    // The controls die in the base class's destructor, when this is no TForm1
    // any more, and a focused spin edit still reports a change as it goes.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TForm1::createPictures()
{
    QWidget* client = centralWidget();
    Image1 = place(new Picture(client), 8, 256, 177, 129);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setCursor(Qt::CrossCursor);
    // Reached by Tab for the pivots and the way back from the clock alone;
    // a click leaves the focus where it was, as before.
    Image1->setFocusPolicy(Qt::TabFocus);
    name(Image1, "時計");
    Image2 = place(new Picture(client), 208, 256, 128, 128);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setCursor(Qt::CrossCursor);
    Image2->setBitmap(Bitmap(BuiltinClockPicture()));
    Image2->hide();
    Label5 = label(client, "時", 304, 232, 16, 16);
    Label5->hide();
    Label6 = label(client, "分", 384, 232, 16, 16);
    Label6->hide();
    // Never shown, but named for a reader that lists hidden controls too.
    Image2->setAccessibleName(QStringLiteral("時計の絵"));
}

void TForm1::createHourHandGroup()
{
    GroupBox1 = groupBox(centralWidget(), "短針", 8, 64, 481, 49);
    Label3 = label(GroupBox1, "％", 449, 24, 16, 16);
    Label1 = label(GroupBox1, "サイズ", 336, 25, 48, 16);
    Edit1 = edit(GroupBox1, 8, 16, 265, 24);
    Button1 = button(GroupBox1, "参照", 280, 16, 49, 25);
    SpinEdit1 = spinEdit(GroupBox1, 10, 500, envini::kDefaultHandSize, 392, 16, 49, 26);
    Label1->setBuddy(SpinEdit1);
    name(Edit1, "短針のファイル");
    name(Button1, "短針のファイルを参照");
    name(SpinEdit1, "短針のサイズ（％）", "10 から 500 ％");
    tabOrder({Edit1, Button1, SpinEdit1});
}

void TForm1::createMinuteHandGroup()
{
    GroupBox2 = groupBox(centralWidget(), "長針", 8, 120, 481, 49);
    Label4 = label(GroupBox2, "サイズ", 336, 25, 48, 16);
    Label2 = label(GroupBox2, "％", 449, 24, 16, 16);
    Edit2 = edit(GroupBox2, 8, 17, 265, 24);
    Button2 = button(GroupBox2, "参照", 280, 16, 49, 25);
    SpinEdit2 = spinEdit(GroupBox2, 10, 500, envini::kDefaultHandSize, 392, 15, 49, 26);
    Label4->setBuddy(SpinEdit2);
    name(Edit2, "長針のファイル");
    name(Button2, "長針のファイルを参照");
    name(SpinEdit2, "長針のサイズ（％）", "10 から 500 ％");
    tabOrder({Edit2, Button2, SpinEdit2});
}

void TForm1::createPictureGroup()
{
    GroupBox3 = groupBox(centralWidget(), "壁紙", 8, 176, 481, 49);
    Edit3 = edit(GroupBox3, 8, 17, 409, 24);
    Button3 = button(GroupBox3, "参照", 424, 16, 49, 25);
    name(Edit3, "壁紙のファイル");
    name(Button3, "壁紙のファイルを参照");
    tabOrder({Edit3, Button3});
}

void TForm1::createThemeGroup()
{
    GroupBox4 = groupBox(centralWidget(), "テーマ", 8, 8, 481, 49);
    ComboBox1 = place(new ComboBox(GroupBox4), 8, 16, 353, 24);
    Button4 = button(GroupBox4, "作成", 368, 16, 49, 25);
    Button5 = button(GroupBox4, "削除", 424, 16, 49, 25);
    name(ComboBox1, "テーマ");
    name(Button4, "テーマを作成", "テーマの欄の名前で今の設定をテーマにします");
    name(Button5, "テーマを削除");
    tabOrder({ComboBox1, Button4, Button5});
}

void TForm1::createPivotAndTestControls()
{
    QWidget* client = centralWidget();
    CheckBox1 = checkBox(client, "短針中心", 8, 232, 89, 17, true);
    CheckBox2 = checkBox(client, "長針中心", 96, 232, 81, 17, true);
    CheckBox3 = checkBox(client, "テスト", 184, 232, 65, 17, false);
    SpinEdit3 = spinEdit(client, 0, 13, 12, 256, 228, 41, 26);
    SpinEdit3->setTypingEnabled(false);
    SpinEdit3->hide();
    SpinEdit4 = spinEdit(client, -1, 60, 0, 336, 228, 41, 26);
    SpinEdit4->setTypingEnabled(false);
    SpinEdit4->hide();
    CheckBox1->setAccessibleDescription(QStringLiteral("チェックがあるとき、時計の絵のクリックか矢印キーで短針の中心を置きます"));
    CheckBox2->setAccessibleDescription(QStringLiteral("チェックがあるとき、時計の絵のクリックか矢印キーで長針の中心を置きます"));
    CheckBox3->setAccessibleDescription(QStringLiteral("時計が下の時と分を指します"));
    Label5->setBuddy(SpinEdit3);
    Label6->setBuddy(SpinEdit4);
    name(SpinEdit3, "テストの時");
    name(SpinEdit4, "テストの分");
}

void TForm1::createSchedulePage()
{
    GroupBox5 = groupBox(centralWidget(), "スペシャル", 8, 8, 481, 247);
    Label7 = label(GroupBox5, "通常時計開始時刻   Kuvelo開始時刻", 48, 96, 280, 16);
    Label8 = label(GroupBox5, "時", 104, 63, 16, 16);
    Label9 = label(GroupBox5, "分", 176, 63, 16, 16);
    Button6 = button(GroupBox5, "設定", 368, 24, 97, 25);
    Button7 = button(GroupBox5, "取り消し", 368, 56, 97, 25);
    CheckBox4 = checkBox(GroupBox5, "スペシャル設定を使う", 32, 24, 177, 25, false);
    SpinEdit5 = spinEdit(GroupBox5, -1, 24, 0, 56, 56, 41, 26);
    SpinEdit6 = spinEdit(GroupBox5, -1, 60, 0, 128, 56, 41, 26);
    Edit4 = edit(GroupBox5, 104, 120, 65, 24);
    Edit5 = edit(GroupBox5, 256, 120, 57, 24);
    Edit6 = edit(GroupBox5, 104, 160, 65, 24);
    Edit7 = edit(GroupBox5, 256, 160, 57, 24);
    Edit8 = edit(GroupBox5, 104, 200, 65, 24);
    Edit9 = edit(GroupBox5, 256, 200, 57, 24);
    Button8 = button(GroupBox5, "Set", 56, 120, 33, 25);
    Button9 = button(GroupBox5, "Set", 208, 120, 33, 25);
    Button10 = button(GroupBox5, "Set", 208, 160, 33, 25);
    Button11 = button(GroupBox5, "Set", 56, 160, 33, 25);
    Button12 = button(GroupBox5, "Set", 56, 200, 33, 25);
    Button13 = button(GroupBox5, "Set", 208, 200, 33, 25);
    Label8->setBuddy(SpinEdit5);
    Label9->setBuddy(SpinEdit6);
    name(Button6, "スペシャル設定を適用");
    name(SpinEdit5, "スペシャルの時", "Set で欄に入れる時刻の時");
    name(SpinEdit6, "スペシャルの分", "Set で欄に入れる時刻の分");
    // Three rows of a normal start and a wallpaper start under the heading
    // Label7; each row's Set buttons stand beside the fields they fill.
    const std::pair<QLineEdit*, QPushButton*> rows[] = {{Edit4, Button8}, {Edit5, Button9},  {Edit6, Button11},
                                                        {Edit7, Button10}, {Edit8, Button12}, {Edit9, Button13}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const QString field = QString::number(i / 2 + 1) + QStringLiteral(" 組目 ")
                              + (i % 2 == 0 ? QStringLiteral("通常時計開始時刻") : QStringLiteral("Kuvelo開始時刻"));
        rows[i].first->setAccessibleName(field);
        rows[i].second->setAccessibleName(field + QStringLiteral(" Set"));
        rows[i].second->setAccessibleDescription(QStringLiteral("上の時と分をこの欄に入れます"));
    }
    tabOrder({Button6, Button7, CheckBox4, SpinEdit5, SpinEdit6, Edit4, Edit5, Edit6, Edit7, Edit8,
              Edit9, Button8, Button9, Button10, Button11, Button12, Button13});
    // The page covers the controls under it, so it paints its own background.
    GroupBox5->setAutoFillBackground(true);
    GroupBox5->setBackgroundRole(QPalette::Window);
    GroupBox5->hide();

    // The window's own keyboard order: the hour hand, minute hand, picture and
    // theme groups, then the check boxes and the test spin edits, the clock
    // picture, then the schedule page.
    tabOrder({Edit1, Button1, SpinEdit1, Edit2, Button2, SpinEdit2, Edit3, Button3, ComboBox1, Button4,
              Button5, CheckBox1, CheckBox2, CheckBox3, SpinEdit3, SpinEdit4, Image1, Button6});
}

void TForm1::createMenu()
{
    Func = menuBar()->addMenu(QStringLiteral("設定"));
    Normal = Func->addAction(QStringLiteral("通常時計"));
    Kuvelo = Func->addAction(QStringLiteral("Kuvelo"));
    Special = Func->addAction(QStringLiteral("スペシャル"));
    Smooth = Func->addAction(QStringLiteral("なめらかな針"));
    Smooth->setCheckable(true);
    OverWallpaperItem = Func->addAction(QStringLiteral("壁紙に重ねる"));
    OverWallpaperItem->setCheckable(true);
    StartAtLogin = Func->addAction(QStringLiteral("ログイン時に起動"));
    StartAtLogin->setCheckable(true);
    StartAtLogin->setEnabled(!env_.autostartFile.empty());
    StartAtLogin->setChecked(!env_.autostartFile.empty() && HasAutostartEntry(env_.autostartFile));
    EndApp = Func->addAction(QStringLiteral("終了"));
    Help = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    // Drop-down menus are windows of their own and take no font from the
    // window unless given it.
    Func->setFont(font());
    Help->setFont(font());
    Cont = Help->addAction(QStringLiteral("目次"));
    Ver = Help->addAction(QStringLiteral("バージョン情報"));
    // F10 opens the menus, as Alt does, in every arrangement; Alt+S and Alt+H
    // open each one, which leaves the captions as they are.
    const std::pair<QKeySequence, QMenu*> openers[] = {
        {QKeySequence(Qt::Key_F10), Func}, {QKeySequence(Qt::ALT | Qt::Key_S), Func},
        {QKeySequence(Qt::ALT | Qt::Key_H), Help}};
    for (const auto& [keys, menu] : openers) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, menu] {
            // Open, with its first item chosen, as a menu opened by the keyboard is.
            menuBar()->setActiveAction(menu->menuAction());
            for (QAction* item : menu->actions())
                if (item->isEnabled() && !item->isSeparator()) {
                    menu->setActiveAction(item);
                    break;
                }
        });
    }
}

void TForm1::connectHandlers()
{
    connect(Timer1, &Timer::timeout, this, dispatch_.slot(this, &TForm1::Timer1Timer));
    connect(CheckBox3, &QCheckBox::clicked, this, dispatch_.slot(this, &TForm1::CheckBox3Click));
    connect(SpinEdit1, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit1Change));
    connect(SpinEdit2, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit2Change));
    connect(SpinEdit3, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit3Change));
    connect(SpinEdit4, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit4Change));
    connect(Image1, &Picture::doubleClicked, this, dispatch_.slot(this, &TForm1::Image1DblClick));
    connect(Normal, &QAction::triggered, this, dispatch_.slot(this, &TForm1::NormalClick));
    connect(Kuvelo, &QAction::triggered, this, dispatch_.slot(this, &TForm1::KuveloClick));
    connect(EndApp, &QAction::triggered, this, dispatch_.slot(this, &TForm1::EndAppClick));
    connect(Special, &QAction::triggered, this, dispatch_.slot(this, &TForm1::SpecialClick));
    connect(Smooth, &QAction::triggered, this, dispatch_.slot(this, &TForm1::SmoothClick));
    connect(OverWallpaperItem, &QAction::triggered, this, dispatch_.slot(this, &TForm1::OverWallpaperClick));
    connect(StartAtLogin, &QAction::triggered, this, dispatch_.slot(this, &TForm1::StartAtLoginClick));
    connect(Cont, &QAction::triggered, this, dispatch_.slot(this, &TForm1::ContClick));
    connect(Ver, &QAction::triggered, this, dispatch_.slot(this, &TForm1::VerClick));

    connect(ComboBox1, &ComboBox::changed, this, dispatch_.slot(this, &TForm1::ComboBox1Change));
    connect(ComboBox1, &ComboBox::clicked, this, dispatch_.slot(this, &TForm1::ComboBox1Click));
    connect(ComboBox1, &ComboBox::keyPressed, this,
            [this](QChar key) { dispatch_.run([&] { ComboBox1KeyPress(key); }); });
    connect(Button4, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button4Click));
    connect(Button5, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button5Click));
    connect(Button1, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button3Click));
    connect(Image1, &Picture::mouseDown, this, [this](Qt::MouseButton button, QPoint at) {
        dispatch_.run([&] { Image1MouseDown(button, at.x(), at.y()); });
    });
    connect(Image1, &Picture::keyPressed, this, [this](int key, Qt::KeyboardModifiers modifiers) {
        dispatch_.run([&] { Image1KeyDown(key, modifiers); });
    });

    connect(Button6, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button6Click));
    connect(Button7, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button7Click));
    connect(SpinEdit5, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit5Change));
    connect(SpinEdit6, &SpinEdit::changed, this, dispatch_.slot(this, &TForm1::SpinEdit6Change));
    connect(Button8, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button8Click));
    connect(Button9, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button9Click));
    connect(Button10, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button10Click));
    connect(Button11, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button11Click));
    connect(Button12, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button12Click));
    connect(Button13, &QPushButton::clicked, this, dispatch_.slot(this, &TForm1::Button13Click));
}

void TForm1::FormCreate()
{
    ThemeClickPending = false;
    SettingsRead();
    LayoutPending = true;
}

void TForm1::FormCloseQuery()
{
    RestoreWallpaper();
    RememberWindowPlace();
    SettingsWrite();
    env_.help.quit();
}

void TForm1::QueryEndSession()
{
    dispatch_.run([this] { FormCloseQuery(); });
}

void TForm1::StartAtLoginClick()
{
    // The item shows what is on disk, also when the change failed.
    const bool on = StartAtLogin->isChecked();
    StartAtLogin->setChecked(!on);
    if (on)
        WriteAutostartEntry(env_.autostartFile, env_.programFile);
    else
        RemoveAutostartEntry(env_.autostartFile);
    StartAtLogin->setChecked(HasAutostartEntry(env_.autostartFile));
}

void TForm1::EndAppClick()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A failing step is shown and the window still closes: a settings file
    // that cannot be written must not trap the user in the program.
    dispatch_.run([this] { FormCloseQuery(); });
    event->accept();
    emit closed();
}

void TForm1::RedrawRequest()
{
    Timer1->setInterval(kRedrawInterval);
}

void TForm1::setBorderStyle(BorderStyle style)
{
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    restyle();
}

void TForm1::setFormStyle(FormStyle style)
{
    if (style == formStyle_)
        return;
    formStyle_ = style;
    restyle();
}

void TForm1::restyle()
{
    if (!arranging_) {
        recreateWindow();
        return;
    }
    applyFixedSize();  // the arrangement's sizes must take at once
    restyled_ = true;
}

void TForm1::recreateWindow()
{
    const bool wasVisible = isVisible();
    const bool wasMinimized = isMinimized();
    // A re-created window is a new one to the window manager, which need not
    // give it the keyboard: the user who had it keeps it.
    const bool wasActive = isActiveWindow();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderStyle_ == BorderStyle::Sizeable)
        flags |= Qt::WindowMinimizeButtonHint;
    if (formStyle_ == FormStyle::StayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    applyFixedSize();
    if (!wasVisible)
        return;
    // Re-created with the dialog frame the window comes up normal; with the
    // sizeable frame it keeps being minimised.
    if (borderStyle_ == BorderStyle::Dialog)
        showNormal();
    else if (wasMinimized)
        showMinimized();
    else
        show();
    ReownWindows();
    if (wasActive && !isMinimized())
        KeepActive();
}

void TForm1::ReownWindows()
{
    // The windows it owns still name the destroyed native window as their
    // owner, and a window manager no longer keeps them above the new one:
    // mapped again, they name the new one. Not a modal box, which a hide
    // would close; they stay where they are and leave the keyboard alone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || w->parentWidget() != this || !w->isVisible() || w->isMinimized() || w->isModal())
            continue;
        const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
        const QRect place = w->geometry();
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->hide();
        w->setGeometry(place);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
}

void TForm1::KeepActive()
{
    // Qt keeps the window's QWindow through the re-creation and so still takes
    // it for the focused one, while the widgets took the destroyed native
    // window's leaving for a deactivation: the window manager's focus on the
    // new one changes nothing Qt sees, and every key would reach no control.
    if (QGuiApplication::focusWindow() == windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    } else {
        activateWindow();
    }
}

void TForm1::applyFixedSize()
{
    if (borderStyle_ == BorderStyle::Dialog) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

QSize TForm1::clientSize() const
{
    return centralWidget()->size();
}

void TForm1::setClientSize(int width, int height)
{
    if (QSize(width, height) == clientSize() && centralWidget()->testAttribute(Qt::WA_Resized))
        return;
    const int menuHeight = menuBar()->heightForWidth(width) > 0 ? menuBar()->heightForWidth(width)
                                                                : menuBar()->sizeHint().height();
    askedSize_ = QSize(width, height + menuHeight);
    if (borderStyle_ == BorderStyle::Dialog)
        setFixedSize(askedSize_);
    else
        resize(askedSize_);
    // The layout follows on the next pass; place the client at once so the
    // size reads back right away.
    centralWidget()->setGeometry(0, menuHeight, width, height);
}

QSize TForm1::SetupClientSize(int pictureHeight, int margin) const
{
    return {GroupBox3->width() + 16, pictureHeight + GroupBox1->height() + GroupBox2->height()
                                         + GroupBox3->height() + GroupBox4->height() + margin};
}

void TForm1::minimize()
{
    if (isMinimized())
        return;
    // A window manager that keeps to the hints refuses to minimise a window
    // that offers no minimise box (IceWM the clock alone's dialog frame):
    // the native window offers one while it is minimised, with no re-creation.
    if (QWindow* native = windowHandle(); native && !(native->flags() & Qt::WindowMinimizeButtonHint))
        native->setFlags(native->flags() | Qt::WindowMinimizeButtonHint);
    // No frame yet: no window manager may run to minimise it (a login's
    // autostart before it); one that starts later adopts the window as a
    // normal one, which is then minimised again.
    minimisedUnframed_ = isVisible() && !IsDrawnFrame(frameMargins());
    showMinimized();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    dispatch_.run([this] { FormResize(); });
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) && !isMinimized()) {
        // Restored: the frame offers what its style does again.
        QWindow* native = windowHandle();
        constexpr Qt::WindowFlags minimise = Qt::WindowMinimizeButtonHint;
        if (native && (native->flags() & minimise) && !(windowFlags() & minimise))
            native->setFlags(native->flags() & ~minimise);
        RestoreMinimisedDialogs();
        // Restored by a window manager that has just framed the window, not
        // by the user: it stays on the desktop.
        if (std::exchange(minimisedUnframed_, false) && settings.ClockMode == ModeWallpaper
            && IsDrawnFrame(frameMargins()))
            QMetaObject::invokeMethod(this, [this] { minimize(); }, Qt::QueuedConnection);
    }
    dispatch_.run([this] { FormResize(); });
}

void TForm1::RestoreMinimisedDialogs()
{
    // A box minimised on its own (a window manager may offer that on any
    // window) would otherwise stay out of sight with no taskbar to bring it
    // back, and a modal one keeps the window from taking input.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->parentWidget() == this
            && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window) && w->isVisible()
            && w->isMinimized())
            w->showNormal();
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!centred_) {
        centred_ = true;
        // Mapped at the size the first tick's setup arrangement gives the
        // theme's picture (also the one a start in the wallpaper mode keeps
        // for its restore), not resized to it a second later.
        if (LayoutPending && (settings.ClockMode == ModeSetup || settings.ClockMode == ModeWallpaper))
            setClientSize(SetupClientSize(Image2->bitmap().height(), kSetupMargin).width(),
                          SetupClientSize(Image2->bitmap().height(), kSetupMargin).height());
        centreOnScreen();
        // The window manager's frame is known only once it has framed the
        // window: the frame is centred again at the first paint that knows it.
        centreFramePending_ = true;
    }
    QMainWindow::showEvent(event);
}

void TForm1::paintEvent(QPaintEvent* event)
{
    // Qt paints a window as it shows it, before a busy window manager has
    // framed it, so a paint may still know no frame. The widget's own frame
    // geometry is what the last move or resize brought, which may be from
    // before the frame; the window's margins are read from the window
    // manager's latest word.
    noteFrame();
    if (centreFramePending_ && frameDrawn_[borderStyle_ == BorderStyle::Dialog]) {
        centreFramePending_ = false;
        // A tiling window manager gave the window a size of its own: asked
        // for the arrangement's size again it would not answer, and the
        // window would paint only that much of the area it was given.
        if (!askedSize_.isValid() || size() == askedSize_)
            centreOnScreen();
    }
    QMainWindow::paintEvent(event);
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    noteFrame();
    // Some window managers place a newly mapped window by its frame where
    // its client was asked to be (IceWM: a title bar lower), and the window
    // is new at each change of arrangement: it would walk down the screen.
    // The first move after its frame is drawn takes it back when it is that
    // move, down and right within the frame's own margins; any other is the
    // user's or the window manager's on purpose, and stands.
    if (const QMargins frame = frameMargins(); placePending_ && IsDrawnFrame(frame)) {
        placePending_ = false;
        const QPoint by = geometry().topLeft() - placedAt_;
        if (!by.isNull() && by.x() >= 0 && by.y() >= 0 && by.x() <= frame.left() && by.y() <= frame.top()
            && !isMinimized())
            setGeometry(QRect(placedAt_, size()));
    }
}

QMargins TForm1::frameMargins() const
{
    return windowHandle() && windowHandle()->handle() ? windowHandle()->frameMargins() : QMargins();
}

void TForm1::noteFrame()
{
    // A maximised window's frame is another, often without borders.
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins margins = frameMargins();
    if (!IsDrawnFrame(margins))
        return;
    const size_t style = borderStyle_ == BorderStyle::Dialog;
    drawnFrame_[style] = margins;
    frameDrawn_[style] = true;
}

QMargins TForm1::knownFrame(BorderStyle style) const
{
    const size_t index = style == BorderStyle::Dialog;
    if (frameDrawn_[index])
        return drawnFrame_[index];
    // The frame it has now is the best guess for one not drawn yet.
    const QMargins present = frameMargins();
    return IsDrawnFrame(present) ? present : QMargins();
}

void TForm1::centreOnScreen()
{
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Only a frame the window manager has drawn: the first centring
        // knows none and the first paint that knows one centres again.
        const QMargins margins = knownFrame(borderStyle_);
        // A move sends the size along, and the size the widget has may be
        // the one a window manager's late notice brought back, from before
        // the last arrangement: the size asked last goes with it instead.
        const QSize asked = askedSize_.isValid() ? askedSize_ : size();
        const QSize frame = asked.grownBy(margins);
        // The window itself is placed, inside the frame: a move() converts
        // by the widget's own idea of the frame, which may be from before it.
        const QPoint frameAt = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
        setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), asked));
    }
}

}  // namespace kuvelo
