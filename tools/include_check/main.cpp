#include "include_check/allowed_cycles.h"
#include "include_check/cycle_check.h"
#include "include_check/include_scan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// include_check <source root> [<allowed cycles file>]
// Exit status 0: the folders include one another one way only, apart from the listed pairs;
// 1: a cycle or a stale allowed pair (each printed with its include lines); 2: bad arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 2 || args.size() > 3 || !QFileInfo(args[1]).isDir()) {
        err << "usage: include_check <source root> [<allowed cycles file>]\n";
        return 2;
    }

    orvane::AllowedCycles allowed;
    if (args.size() == 3) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "include_check: cannot read " << args[2] << "\n";
            return 2;
        }
        allowed = orvane::parseAllowedCycles(QString::fromUtf8(file.readAll()));
        for (const QString &error : allowed.errors)
            err << args[2] << ": " << error << "\n";
        if (!allowed.errors.isEmpty())
            return 2;
    }

    const QStringList failures = orvane::checkIncludeCycles(orvane::scanFolderIncludes(args[1]), allowed.pairs);
    for (const QString &failure : failures)
        err << failure << "\n";
    if (!failures.isEmpty())
        return 1;
    QTextStream(stdout) << "include_check: no cycles between the folders of " << args[1] << " beyond "
                        << allowed.pairs.size() << " allowed pairs\n";
    return 0;
}
