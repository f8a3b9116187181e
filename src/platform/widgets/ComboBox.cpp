#include "platform/widgets/ComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace kuvelo {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);

    // A pick sets the text before Qt reports the activation, so the change
    // that the pick causes is held back and reported after the click.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!picking_)
            emit changed();
        picking_ = false;
    });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { picking_ = true; });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        picking_ = false;
        emit clicked();
        emit changed();
    });
}

void ComboBox::setText(const QString& text)
{
    if (text != currentText())
        setEditText(text);
}

void ComboBox::addSorted(const QString& entry)
{
    int at = 0;
    while (at < count() && QString::compare(itemText(at), entry, Qt::CaseInsensitive) < 0)
        ++at;
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    insertItem(at, entry);
    setEditText(text);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && key->text().front().isPrint())
            emit keyPressed(key->text().front());
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace kuvelo
