#pragma once

#include <functional>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <vector>

namespace jg::bench {

// Every entry.json of the library, found with readdir alone (no stat), as
// the floors of the listing benchmarks find them.
std::vector<std::string> entryRecordPaths(const QString& library);

// Opens and reads each file whole on `threads` threads, the calling one among
// them, and hands its bytes to `use` on the thread that read them. A file
// that cannot be opened is passed over.
void readFilesInParallel(const std::vector<std::string>& paths, int threads,
                         const std::function<void(QByteArrayView bytes)>& use);

} // namespace jg::bench
