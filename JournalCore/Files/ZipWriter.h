#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

struct archive;

namespace jg {

struct ArchiveCalls;

// Writes a zip archive member by member with libarchive (loaded from its
// module at the first writer). Every failure throws ZipWriter::Failure
// carrying libarchive's own message, or the loader's when the module is
// missing; the archive
// is released (and what was written so far closed) when the writer goes.
// The archive and its members are the user's alone: a new file is created
// 0600, and members unpack as 0600 files and 0700 folders.
class ZipWriter {
public:
    static constexpr int fileMode = 0600;
    static constexpr int folderMode = 0700;

    class Failure : public std::runtime_error {
    public:
        explicit Failure(const QString& message);
        QString message() const { return QString::fromUtf8(what()); }
    };

    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addFile(const QString& name, const QByteArray& data, qint64 modifiedSeconds);
    // `name` without its trailing slash.
    void addFolder(const QString& name, qint64 modifiedSeconds);
    // Writes the central directory; the archive is complete only after this.
    void close();

private:
    void add(const QString& name, const QByteArray& data, bool folder, qint64 modifiedSeconds);
    [[noreturn]] void fail(const char* fallback) const;

    const ArchiveCalls& m_calls;
    archive* m_zip = nullptr;
    int m_descriptor = -1;
};

} // namespace jg
