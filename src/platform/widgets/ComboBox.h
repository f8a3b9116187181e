#pragma once

#include <QComboBox>

namespace kuvelo {

// An editable drop-down box with a sorted list. A pick from the list (mouse
// or arrow keys) reports clicked() and then changed(); typing reports
// keyPressed() and then changed().
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    // Changes the text as the program; reports changed() when it differs.
    void setText(const QString& text);
    // Adds an entry at its sorted place.
    void addSorted(const QString& entry);

signals:
    void clicked();
    void changed();
    void keyPressed(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool picking_ = false;
};

}  // namespace kuvelo
