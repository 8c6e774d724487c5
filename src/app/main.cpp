#include "core/brand.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        const orvane::Brand &brand = orvane::Brand::current();
        out << brand.displayNameEn << " (" << brand.displayName << ") " << ORVANE_VERSION << Qt::endl;
    } catch (const orvane::StateError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
