/*
 * Runs the program's file, question and error boxes modally, so each call waits in a nested event
 * loop until its box closes. endAll() can therefore run while such a call is still waiting: it
 * raises the shared ending_ flag, then rejects the visible dialogs, and the waiting call resumes
 * with its negative answer. Later calls test the flag before they build a box.
 */
#include "platform/widgets/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>

namespace kuvelo {

namespace {

void SayOnStderr(const QString& message)
{
    std::fprintf(stderr, "kuvelo: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const std::string& filter,
                                               const std::string& initialFile)
{
    if (ending_)
        return std::nullopt;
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
    if (ending_)
        return false;
    // Anything but Yes counts as false, including Escape and a box rejected by endAll().
    return QMessageBox::warning(parent, QStringLiteral("警告"), QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void QtDialogs::errorBox(QWidget* parent, const std::string& message)
{
    if (ending_) {
        SayOnStderr(QString::fromStdString(message));
        return;
    }
    // A box over a window not shown yet would sit at the screen's corner;
    // without an owner it comes up centred on the screen.
    if (parent && !parent->isVisible())
        parent = nullptr;
    QMessageBox::critical(parent, QStringLiteral("Kuvelo"), QString::fromStdString(message));
}

void QtDialogs::endAll()
{
    // Set before the loop, so that code resuming after its box closes cannot open another.
    ending_ = true;
    // Every dialog of the program's, its own (About) included.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible())
            continue;
        if (const auto* box = qobject_cast<QMessageBox*>(dialog); box && box->icon() == QMessageBox::Critical)
            SayOnStderr(box->text());
        // This ends the dialog's event loop; a box on a waiting caller's stack is destroyed after
        // endAll() returns.
        dialog->done(QDialog::Rejected);
    }
}

}  // namespace kuvelo
