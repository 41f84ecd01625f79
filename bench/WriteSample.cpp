// Writes a generated benchmark document of at least the given number of bytes (see SampleDocument)
// to a file: write_sample <bytes> <file>.
#include "SampleDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok = false;
    const qsizetype bytes = arguments.size() == 3 ? arguments.at(1).toLongLong(&ok) : 0;
    if (!ok || bytes <= 0) {
        std::fprintf(stderr, "usage: write_sample <bytes> <file>\n");
        return 2;
    }
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(SampleDocument::OfSize(bytes).toUtf8()) < 0)
        return 1;
    return 0;
}
