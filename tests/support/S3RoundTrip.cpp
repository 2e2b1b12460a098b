/*
 * Sends four files through one provider and checks each later answer against what the uploads left
 * behind. The upload loop keeps two maps by key: the object reports, which the listing must match
 * in size and etag, and the local source paths, whose hashes the downloads must match. The steps
 * build on one another, so the fatal assertions stop the journey where going on would read a
 * result that is not there.
 */
#include "support/S3RoundTrip.h"

#include "JournalServices/Speech/AudioFileInfo.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncProviderChecks.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>

namespace jg::test {

void checkS3RoundTrip(S3SyncProvider& target, const QString& folder, const QString& scratch,
                      const std::function<QStringList()>& bucketKeys)
{
    // 5,242,880 bytes, left unset because fillRange() overwrites them all as 1,310,720 whole
    // 32-bit words. The length has to stay a multiple of 4, or the last bytes would keep whatever
    // the memory held.
    QByteArray audio(5 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same audio on each run, so a failure can be repeated.
    QRandomGenerator random(50);
    random.fillRange(reinterpret_cast<quint32*>(audio.data()), audio.size() / 4);
    const struct {
        QString key;
        QByteArray content;
        QString contentType;
    } files[] = {{QStringLiteral("entries/A/entry.json"), QByteArray(R"({"id":"A"})"),
                  QStringLiteral("application/json")},
                 {QStringLiteral("entries/A/audio.m4a"), audio, QStringLiteral("audio/mp4")},
                 {QStringLiteral("attachments/photo 1.jpg"), QByteArray("\xff\xd8\xff jpeg", 8),
                  QStringLiteral("image/jpeg")},
                 // Every byte the signer encodes must come back as the same key.
                 {QStringLiteral("attachments/é (1)!'*+~=&.jpg"), QByteArray("\xff\xd8\xff other"),
                  QStringLiteral("image/jpeg")}};
    const QDir place(folder);
    // Reads the folder anew at each call, hidden files included, so a leftover with a leading dot
    // counts too.
    const auto scratchFiles = [&] {
        return QDir(scratch).entryList(QDir::Files | QDir::Hidden);
    };

    QHash<QString, RemoteObject> reports;
    QHash<QString, QString> sources;
    for (const auto& [key, content, contentType] : files) {
        SCOPED_TRACE(key.toStdString());
        // The local name is the count so far, upload/0 to upload/3, so the keys' unusual
        // characters are tested in the bucket and not in the source path.
        const QString source = EntryStoreFixtures::writeFile(
            place.filePath(QStringLiteral("upload/") + QString::number(sources.size())), content);
        sources.insert(key, source);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const std::optional<RemoteObject> report = target.uploadReportingObject(key, source, contentType, {});
        // Fatal, because the lines below dereference the report.
        ASSERT_TRUE(report);
        EXPECT_EQ(report->key, key);
        EXPECT_EQ(report->byteSize, content.size());
        // The local clock at the answer, not the signing clock.
        EXPECT_TRUE(report->modifiedAt && *report->modifiedAt >= before &&
                    *report->modifiedAt <= QDateTime::currentDateTimeUtc());
        // HTTP sends an etag in quotes; the report has to hold it bare, in the same form as the
        // listing compared further down.
        ASSERT_TRUE(report->etag);
        EXPECT_FALSE(report->etag->isEmpty() || report->etag->contains(u'"'));
        reports.insert(key, *report);
    }
    // Seen from the bucket's root, everything lies under the trimmed prefix.
    EXPECT_EQ(bucketKeys(), (QStringList{"journal/attachments/photo 1.jpg",
                                         QStringLiteral("journal/attachments/é (1)!'*+~=&.jpg"),
                                         "journal/entries/A/audio.m4a", "journal/entries/A/entry.json"}));

    // A leading slash must change nothing: both spellings list the same two keys, which come back
    // without it.
    for (const QString& prefix : {QStringLiteral("entries/"), QStringLiteral("/entries/")}) {
        const QList<RemoteObject> listed = target.listRemote(prefix, {});
        ASSERT_EQ(keysOf(listed), (QStringList{"entries/A/audio.m4a", "entries/A/entry.json"}));
        // The assertion above has fixed the keys, so value() finds a real report here and not a
        // default one.
        for (const RemoteObject& object : listed) {
            EXPECT_EQ(object.byteSize, reports.value(object.key).byteSize);
            EXPECT_EQ(object.etag, reports.value(object.key).etag);
        }
    }

    for (const auto& file : files) {
        // The key serves as a relative path, so the downloads land in subfolders of down/.
        const QString destination = place.filePath(QStringLiteral("down/") + file.key);
        target.download(file.key, destination, {});
        EXPECT_EQ(AudioFileInfo::sha256(destination), AudioFileInfo::sha256(sources.value(file.key)))
            << file.key.toStdString();
    }
    EXPECT_EQ(scratchFiles(), QStringList());

    // The second removal finds nothing and still succeeds.
    target.remove(QStringLiteral("entries/A/audio.m4a"), {});
    target.remove(QStringLiteral("entries/A/audio.m4a"), {});
    // An empty prefix lists all that is left: three of the four keys.
    EXPECT_EQ(keysOf(target.listRemote(QString(), {})),
              (QStringList{"attachments/photo 1.jpg", QStringLiteral("attachments/é (1)!'*+~=&.jpg"),
                           "entries/A/entry.json"}));
}

} // namespace jg::test
