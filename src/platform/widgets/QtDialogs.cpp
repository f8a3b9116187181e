#include "platform/widgets/QtDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kuvelo {

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const std::string& filter,
                                               const std::string& initialFile)
{
    QFileDialog dialog(parent, QString(), QString::fromStdString(initialFile),
                       QString::fromStdString(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!initialFile.empty())
        dialog.selectFile(QString::fromStdString(initialFile));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

bool QtDialogs::askYesNo(QWidget* parent, const std::string& text)
{
    return QMessageBox::warning(parent, QStringLiteral("警告"), QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void QtDialogs::errorBox(QWidget* parent, const std::string& message)
{
    // A box over a window not shown yet would sit at the screen's corner;
    // without an owner it comes up centred on the screen.
    if (parent && !parent->isVisible())
        parent = nullptr;
    QMessageBox::critical(parent, QStringLiteral("Kuvelo"), QString::fromStdString(message));
}

}  // namespace kuvelo
