#include "platform/widgets/ComboBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <algorithm>

namespace kuvelo {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The wheel goes to the box only once it has the focus (below).
    setFocusPolicy(Qt::StrongFocus);

    // Only what the user does to the text counts as typing; the program's
    // own changes report through setText() and clearAll().
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::changed);
    // Qt reports every pick as activated, after it has put the entry's text
    // in place; so the click and the change follow it in that order.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (finishingEdit_)
            return;
        emit clicked();
        emit changed();
    });
}

void ComboBox::setText(const QString& text)
{
    if (text == currentText())
        return;
    showText(text);
    emit changed();
}

void ComboBox::addSorted(const QString& entry)
{
    int at = 0;
    while (at < count() && QString::compare(itemText(at), entry, Qt::CaseInsensitive) < 0)
        ++at;
    const QString text = currentText();
    {
        const QSignalBlocker quiet(this);
        insertItem(at, entry);
    }
    // The first entry of an empty list would otherwise become the text.
    showText(text);
}

void ComboBox::addSorted(const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    // Each entry added alone goes before the entries that sort as it does,
    // so a stable sort of the new ones, last first, ahead of the list there.
    QStringList all(entries.crbegin(), entries.crend());
    for (int i = 0; i < count(); ++i)
        all.append(itemText(i));
    std::stable_sort(all.begin(), all.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    const QString text = currentText();
    {
        const QSignalBlocker quiet(this);
        clear();
        addItems(all);
    }
    showText(text);
}

void ComboBox::clearAll()
{
    const bool hadText = !currentText().isEmpty();
    {
        const QSignalBlocker quiet(this);
        clear();
        clearEditText();
    }
    if (hadText)
        emit changed();
}

void ComboBox::showText(const QString& text)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setEditText(text);
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    // Any key that gives a character is a key press, as a character message is.
    if (!event->text().isEmpty())
        emit keyPressed(event->text().front());
    const bool finishes = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QScopedValueRollback<bool> finishing(finishingEdit_, finishingEdit_ || finishes);
    QComboBox::keyPressEvent(event);
}

void ComboBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Text composed with an input method arrives as its characters.
    for (const QChar c : event->commitString())
        emit keyPressed(c);
    QComboBox::inputMethodEvent(event);
}

void ComboBox::focusOutEvent(QFocusEvent* event)
{
    const QScopedValueRollback<bool> finishing(finishingEdit_, true);
    QComboBox::focusOutEvent(event);
}

void ComboBox::wheelEvent(QWheelEvent* event)
{
    // A wheel turned over the closed box on the way elsewhere would switch
    // themes (and write the settings) with every notch.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace kuvelo
