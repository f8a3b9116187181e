#pragma once

#include <QDialog>
#include <optional>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace kuvelo {

// The About box: a fixed-size dialog with the program's picture, name,
// version and a list of the sample themes. Shown modally; Enter, OK, Esc and
// the title-bar close all close it. It is centred on the screen the first
// time and comes back where it was left afterwards.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* AuthorLabel = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void centreOnScreen();

    std::optional<QPoint> lastPosition_;
};

}  // namespace kuvelo
