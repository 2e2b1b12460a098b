// Writes a realistic library for profiling the launch by hand:
//   make_library <folder> <count>
// An existing complete library of that folder is kept as it is.
#include "support/RealisticLibrary.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok = false;
    const int count = arguments.size() == 3 ? arguments[2].toInt(&ok) : 0;
    if (!ok || count < 0) {
        std::fprintf(stderr, "usage: make_library <folder> <count>\n");
        return 2;
    }
    const QString folder = QDir(arguments[1]).absolutePath();
    jg::bench::realisticLibrary(folder, count);
    qint64 bytes = 0;
    qint64 files = 0;
    QDirIterator it(folder + QStringLiteral("/entries"), {QStringLiteral("entry.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        bytes += QFileInfo(it.next()).size();
        ++files;
    }
    std::printf("%s: %lld entries (%d tombstones), entry.json %lld bytes in all, %.0f bytes each\n",
                qPrintable(folder), files, jg::bench::realisticTombstones(count), bytes,
                files ? double(bytes) / double(files) : 0.0);
    return 0;
}
