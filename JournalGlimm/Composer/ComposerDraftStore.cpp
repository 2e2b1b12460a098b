#include "JournalGlimm/Composer/ComposerDraftStore.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Shell/ErrorDescription.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

QString ComposerDraftStore::draftURL() const
{
    return m_libraryRoot + QStringLiteral("/drafts/composer.json");
}

void ComposerDraftStore::save(const QString& text, const std::optional<QDateTime>& date)
{
    QJsonObject object{{QStringLiteral("text"), text}};
    if (date) {
        object.insert(QStringLiteral("date"), ISO8601::string(*date));
    }
    try {
        DurableFile::write(QJsonDocument(object).toJson(QJsonDocument::Compact), draftURL(), false);
    } catch (...) {
        log(QStringLiteral("draft save failed: ") + ErrorDescription::of(std::current_exception()));
    }
}

// Saves are written before they return.
void ComposerDraftStore::flush() {}

std::optional<ComposerDraftStore::Draft> ComposerDraftStore::load() const
{
    QFile file(draftURL());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    if (!document.isObject() || !text.isString()) {
        return std::nullopt;
    }
    Draft draft;
    draft.text = text.toString();
    if (const QJsonValue date = document.object().value(QStringLiteral("date")); date.isString()) {
        draft.date = ISO8601::date(date.toString());
    }
    draft.savedAt = QFileInfo(file).lastModified().toUTC();
    return draft;
}

} // namespace jg
