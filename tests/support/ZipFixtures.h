#pragma once

#include <QByteArray>
#include <QString>

struct archive;

namespace jg::test {

// Writes a zip archive member by member with libarchive's writer, hostile
// members included: names are taken as raw bytes, links point anywhere.
class ZipBuilder {
public:
    // How names are written: flagged as UTF-8 when they are not ASCII, as
    // current zip tools do, or as their bytes without the flag, as older
    // tools write names in their code page.
    enum class Names { utf8Flagged, raw };

    // With a passphrase every file member is encrypted with it.
    explicit ZipBuilder(const QString& path, const QByteArray& passphrase = QByteArray(),
                        Names names = Names::utf8Flagged);
    ~ZipBuilder();

    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    ZipBuilder& file(const QByteArray& name, const QByteArray& data);
    // `size` zero bytes, written a megabyte at a time.
    ZipBuilder& zeros(const QByteArray& name, qint64 size);
    ZipBuilder& folder(const QByteArray& name);
    ZipBuilder& symlink(const QByteArray& name, const QByteArray& target);
    ZipBuilder& hardlink(const QByteArray& name, const QByteArray& target);
    // Finishes the archive; the destructor does it too.
    void close();

private:
    void add(const QByteArray& name, unsigned type, qint64 size, const QByteArray& link, bool hard);
    void writeData(const char* data, qint64 size);

    archive* m_archive = nullptr;
    Names m_names;
};

} // namespace jg::test
