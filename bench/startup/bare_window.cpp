// A plain Qt window with one Chinese label: prints one line once its first frame is painted.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <cstdio>

namespace {

class BareLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!painted_) {
            painted_ = true;
            std::fputs("[bare] first-frame\n", stdout);
            std::fflush(stdout);
        }
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareLabel label(QStringLiteral("你好，欢迎使用"));
    label.resize(1024, 620);
    label.show();
    return app.exec();
}
