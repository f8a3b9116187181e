// The smallest Qt Widgets program that shows a window in Kuvelo's font: the
// baseline for Kuvelo's resident memory.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString family = QString::fromUtf8("ＭＳ ゴシック");
    QFont::insertSubstitutions(family, {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                        QStringLiteral("VL Gothic")});
    QFont font(family);
    font.setPixelSize(16);
    QMainWindow window;
    window.setFont(font);
    // Some text, so the font is really loaded and rendered.
    window.setCentralWidget(new QLabel(QString::fromUtf8("時計 テスト 短針 長針"), &window));
    window.resize(501, 392);
    window.show();
    return app.exec();
}
