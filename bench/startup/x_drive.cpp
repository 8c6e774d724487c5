// Drives a program on an X server from outside it, as a user at the keyboard would: for trying
// the real program by hand on a virtual X server (Xvfb has no user).
//   orvane_x_drive DISPLAY shot|screen FILE.png | click X Y | type TEXT | key Tab|Return|Escape
#include "x_probe.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: orvane_x_drive DISPLAY shot|screen FILE | click X Y | type TEXT | key Tab|Return|Escape\n";
        return 2;
    }
    orvane::bench::XProbe probe(args.at(0));
    if (!probe.ok() || !probe.canType()) {
        err << "no X server or no XTEST on " << args.at(0) << "\n";
        return 3;
    }
    const QString command = args.at(1);
    const std::optional<QRect> top = probe.topWindow();
    if ((command == QLatin1String("shot") || command == QLatin1String("screen")) && args.size() == 3) {
        // The top window where there is one (its place is printed, for clicks), else the screen.
        const QRect area = command == QLatin1String("screen") ? QRect(0, 0, 1920, 1080) : top.value_or(QRect(0, 0, 1280, 1024));
        QTextStream(stdout) << area.x() << ' ' << area.y() << ' ' << area.width() << ' ' << area.height() << '\n';
        return probe.grab(area).save(args.at(2)) ? 0 : 4;
    }
    if (command == QLatin1String("click") && args.size() == 4) {
        // A click also gives the window under it the keyboard, as a window manager would.
        probe.focusWindowAt(args.at(2).toInt(), args.at(3).toInt());
        probe.click(args.at(2).toInt(), args.at(3).toInt());
        return 0;
    }
    if (command == QLatin1String("type") && args.size() == 3) {
        probe.typeText(args.at(2));
        return 0;
    }
    if (command == QLatin1String("key") && args.size() == 3) {
        const QString name = args.at(2);
        probe.tap(name == QLatin1String("Tab") ? 0xff09 : name == QLatin1String("Escape") ? 0xff1b : 0xff0d);
        return 0;
    }
    err << "unknown command\n";
    return 2;
}
