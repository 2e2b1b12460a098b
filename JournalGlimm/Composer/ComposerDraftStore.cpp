#include "JournalGlimm/Composer/ComposerDraftStore.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace jg {

namespace {

constexpr QLatin1String dateKey{"date"};
constexpr QLatin1String textKey{"text"};

// The one date form the file holds. The ISO parser alone would also take
// fractions and offsets, which this file never has.
const QRegularExpression& wholeSecondUTC()
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    return form;
}

QDateTime wholeSeconds(const QDateTime& instant)
{
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    // Down to the second before, also before 1970, where division rounds up.
    const qint64 remainder = ((milliseconds % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds - remainder, QTimeZone::utc());
}

std::optional<QDateTime> readDate(const QJsonValue& value, bool* ok)
{
    *ok = true;
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (!value.isString() || !wholeSecondUTC().match(text).hasMatch()) {
        *ok = false;
        return std::nullopt;
    }
    const std::optional<QDateTime> date = ISO8601::date(text);
    *ok = date.has_value();
    return date;
}

QDateTime modifiedAt(const QString& path)
{
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    return modified.isValid() ? modified.toUTC() : QDateTime::currentDateTimeUtc();
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

ComposerDraftStore::ComposerDraftStore(const QString& libraryRoot,
                                       std::shared_ptr<const FileSystemCalls> calls)
    : m_url(QDir(libraryRoot).filePath(QStringLiteral("drafts/composer.json"))),
      m_legacyURL(QDir(libraryRoot).filePath(QStringLiteral("drafts/composer.txt"))),
      m_calls(calls ? std::move(calls)
                    : std::shared_ptr<const FileSystemCalls>(&FileSystemCalls::posix(),
                                                             [](const FileSystemCalls*) {})),
      m_queue(queueLabel)
{
}

void ComposerDraftStore::save(const QString& text, const std::optional<QDateTime>& date)
{
    // Copies of the values, never the caller's: the work runs later.
    m_queue.post([this, text, date] {
        try {
            write(encode(text, date));
        } catch (...) {
            log(QStringLiteral("draft save failed: ") + ErrorDescription::of(std::current_exception()));
        }
    });
}

std::optional<ComposerDraftStore::Saved> ComposerDraftStore::load()
{
    std::optional<Saved> draft;
    m_queue.sync([&] { draft = read(); });
    return draft;
}

void ComposerDraftStore::flush()
{
    m_queue.sync();
}

void ComposerDraftStore::remove()
{
    m_queue.sync([this] {
        QFile::remove(m_url);
        QFile::remove(m_legacyURL);
    });
}

bool ComposerDraftStore::exists()
{
    bool found = false;
    m_queue.sync([&] { found = QFileInfo::exists(m_url) || QFileInfo::exists(m_legacyURL); });
    return found;
}

std::optional<QDateTime> ComposerDraftStore::savedAt()
{
    const std::optional<Saved> draft = load();
    return draft ? std::optional<QDateTime>(draft->savedAt) : std::nullopt;
}

QByteArray ComposerDraftStore::encode(const QString& text, const std::optional<QDateTime>& date)
{
    QJsonObject record{{textKey, text}};
    if (date && date->isValid()) {
        record.insert(dateKey, wholeSeconds(*date).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    }
    // An object's keys come out sorted, so "date" precedes "text".
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<ComposerDraftStore::Saved> ComposerDraftStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject record = document.object();
    const QJsonValue text = record.value(textKey);
    bool dateReadable = false;
    const std::optional<QDateTime> date = readDate(record.value(dateKey), &dateReadable);
    if (!text.isString() || !dateReadable) {
        return std::nullopt;
    }
    return Saved{text.toString(), date, QDateTime()};
}

void ComposerDraftStore::write(const QByteArray& bytes) const
{
    DurableFile::write(bytes, m_url, false, *m_calls);
    if (QFileInfo::exists(m_legacyURL)) {
        // The draft now lives in the new file; a legacy file that will not
        // go is only read again if the new one disappears.
        QFile::remove(m_legacyURL);
    }
}

std::optional<ComposerDraftStore::Saved> ComposerDraftStore::read() const
{
    if (const std::optional<QByteArray> bytes = readAll(m_url)) {
        std::optional<Saved> draft = decode(*bytes);
        if (draft) {
            draft->savedAt = modifiedAt(m_url);
        }
        return draft;
    }
    const std::optional<QByteArray> legacy = readAll(m_legacyURL);
    if (!legacy) {
        return std::nullopt;
    }
    const std::optional<QString> text = TextUnits::strictUtf8(*legacy);
    if (!text) {
        return std::nullopt;
    }
    return Saved{*text, std::nullopt, modifiedAt(m_legacyURL)};
}

} // namespace jg
