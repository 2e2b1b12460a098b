/*
 * Lists the entry.json paths two folder levels below "entries" and reads such files on several
 * threads with plain POSIX calls. The threads share one atomic counter, so each takes the next
 * file as soon as it is free. A folder that cannot be opened simply adds no paths.
 */
#include "support/RecordFiles.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <thread>
#include <unistd.h>

namespace jg::bench {

namespace {

// The names in a folder with readdir, leaving out the hidden ones.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(directory)) {
            // This also skips "." and "..", which would lead the walk astray.
            if (item->d_name[0] != '.') {
                names.emplace_back(item->d_name);
            }
        }
        ::closedir(directory);
    }
    return names;
}

} // namespace

std::vector<std::string> entryRecordPaths(const QString& library)
{
    const std::string entries = QFile::encodeName(library + QStringLiteral("/entries")).toStdString();
    std::vector<std::string> paths;
    for (const std::string& year : namesIn(entries)) {
        const std::string yearPath = entries + '/' + year;
        for (const std::string& name : namesIn(yearPath)) {
            paths.push_back(yearPath + '/' + name + "/entry.json");
        }
    }
    return paths;
}

// `use` may run on several threads at once and must cope with that. Its bytes live in a buffer the
// next file overwrites, so it must copy what it keeps.
void readFilesInParallel(const std::vector<std::string>& paths, int threads,
                         const std::function<void(QByteArrayView bytes)>& use)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::vector<char> buffer(64 * 1024);
        for (size_t index = next++; index < paths.size(); index = next++) {
            const int fd = ::open(paths[index].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            size_t size = 0;
            for (ssize_t got; (got = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) {
                size += size_t(got);
                // A full buffer must grow before the next read: asking for zero bytes returns 0,
                // which would pass for the end of the file.
                if (size == buffer.size()) {
                    buffer.resize(size * 2);
                }
            }
            ::close(fd);
            use(QByteArrayView(buffer.data(), qsizetype(size)));
        }
    };
    std::vector<std::thread> helpers;
    for (int helper = 1; helper < threads; ++helper) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace jg::bench
