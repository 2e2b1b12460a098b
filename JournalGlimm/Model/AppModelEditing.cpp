// Changes to one stored entry in place (title, text, tags, language) with
// their saved mark, and what acts on one entry without changing it: copying
// it as Markdown, showing its folder, finding its audio, telling whether it
// is synced.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "Platform/FileManager/FileManager.h"

#include <algorithm>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace jg {

namespace {

// How long the saved and copied marks show.
constexpr double flashSeconds = 2;
// Changes this soon after processing finished belong to the processing.
constexpr qint64 handEditMilliseconds = 2000;

// User text is compared in its composed form: a tag typed with a combining
// accent is the tag stored with the accented letter.
QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// " #Work# " is the tag "work".
QString normalizedTag(const QString& tag)
{
    QStringView bare = TextUnits::trimmedWhiteSpace(tag);
    while (bare.startsWith(u'#')) {
        bare = bare.sliced(1);
    }
    while (bare.endsWith(u'#')) {
        bare.chop(1);
    }
    return composed(TextUnits::trimmedWhiteSpace(bare).toString().toLower());
}

QString couldNotBeSaved()
{
    return L10n::string(QStringLiteral("The entry could not be saved."));
}

// Leaves the stored entry as it is from inside the store's lock.
struct LeftAsStored {};

bool hasTag(const Entry& entry, const QString& composedTag)
{
    return std::any_of(entry.tags.cbegin(), entry.tags.cend(),
                       [&](const QString& tag) { return composed(tag) == composedTag; });
}

} // namespace

// MARK: - Writing

bool AppModel::edit(const QString& id, bool flash, const std::function<void(Entry&)>& mutate)
{
    if (!m_store) {
        return false;
    }
    Entry saved;
    try {
        saved = m_store->update(id, m_clock->now(), mutate);
    } catch (...) {
        reportEntryFailure(id, QStringLiteral("save failed: "), couldNotBeSaved(), std::current_exception());
        return false;
    }
    replace(saved);
    if (flash) {
        flashSaved(id);
    }
    return true;
}

// A failure the user must see: without it they would take the change (or
// the undo) as done while nothing was stored.
void AppModel::reportEntryFailure(const QString& id, const QString& logPrefix, const QString& sentence,
                                  const std::exception_ptr& failure)
{
    log(logPrefix + ErrorDescription::of(failure));
    setActionNotice(ActionNotice{id, sentence + u' ' + HumanError::describe(failure)});
}

void AppModel::flashSaved(const QString& id)
{
    setSavedFlashID(id);
    runAfter(&AppModel::m_savedFlashTask, flashSeconds, [this] { setSavedFlashID(std::nullopt); });
}

bool AppModel::isEditedAfterProcessing(const Entry& entry)
{
    return entry.pipeline.stage == PipelineStage::done &&
           entry.pipeline.updatedAt.msecsTo(entry.updatedAt) > handEditMilliseconds;
}

// MARK: - Title and text

void AppModel::updateTitle(const QString& id, const QString& title)
{
    const QString trimmed = TextUnits::trimmedWhiteSpace(title).toString();
    const std::optional<Entry> current = entry(id);
    if (!current || trimmed.isEmpty() || trimmed == current->title) {
        return;
    }
    edit(id, true, [&trimmed](Entry& stored) { stored.title = trimmed; });
}

// The editor shows the trimmed text; the stored text keeps what the user
// typed around it. A draft equal to either is no change, so flushing the
// same draft again never writes a new revision.
void AppModel::updateBody(const QString& id, const QString& text)
{
    const std::optional<Entry> current = entry(id);
    if (!current || text == current->transcript.tidy || text == current->displayText()) {
        return;
    }
    edit(id, true, [&text](Entry& stored) { stored.transcript.tidy = text; });
}

BodySave AppModel::updateBody(const QString& id, const QString& text, const Transcript& loaded)
{
    if (!m_store || !entry(id)) {
        return {};
    }
    // Decided on the stored entry under the store's lock: the model's copy
    // may not show yet what a sync has just installed.
    std::optional<BodySave> untouched;
    Entry saved;
    try {
        saved = m_store->update(id, m_clock->now(), [&](Entry& stored) {
            if (text == stored.transcript.tidy || text == stored.displayText()) {
                untouched = BodySave{BodySave::Outcome::unchanged, stored};
            } else if (stored.transcript.raw != loaded.raw || stored.transcript.tidy != loaded.tidy) {
                untouched = BodySave{BodySave::Outcome::movedOn, stored};
            }
            if (untouched) {
                throw LeftAsStored();
            }
            stored.transcript.tidy = text;
        });
    } catch (const LeftAsStored&) {
        replace(*untouched->stored);
        return *untouched;
    } catch (...) {
        reportEntryFailure(id, QStringLiteral("save failed: "), couldNotBeSaved(), std::current_exception());
        return {};
    }
    replace(saved);
    flashSaved(id);
    return {BodySave::Outcome::saved, saved};
}

// MARK: - Tags

void AppModel::addTag(const QString& id, const QString& tag)
{
    const QString normalized = normalizedTag(tag);
    if (normalized.isEmpty()) {
        return;
    }
    const std::optional<Entry> current = entry(id);
    if (!current || hasTag(*current, normalized)) {
        return;
    }
    edit(id, true, [&normalized](Entry& stored) { stored.tags.append(normalized); });
}

void AppModel::removeTag(const QString& id, const QString& tag)
{
    const QString removed = composed(tag);
    const std::optional<Entry> current = entry(id);
    if (!current || !hasTag(*current, removed)) {
        return;
    }
    edit(id, true, [&removed](Entry& stored) {
        stored.tags.removeIf([&](const QString& each) { return composed(each) == removed; });
    });
}

void AppModel::removeLastTag(const QString& id)
{
    const std::optional<Entry> current = entry(id);
    if (current && !current->tags.isEmpty()) {
        removeTag(id, current->tags.last());
    }
}

// MARK: - Language

void AppModel::setLanguage(const QString& id, const std::optional<QString>& code)
{
    const std::optional<Entry> current = entry(id);
    if (!m_store || !current || current->language == code) {
        return;
    }
    // A finished entry nobody has touched stays untouched for the re-run
    // rule: the language is often corrected right after processing.
    const bool keepUntouched =
        current->pipeline.stage == PipelineStage::done && !isEditedAfterProcessing(*current);
    const QDateTime now = m_clock->now();
    Entry saved;
    try {
        saved = m_store->update(id, now, [&](Entry& stored) {
            stored.language = code;
            if (keepUntouched) {
                stored.pipeline.updatedAt = now;
            }
        });
    } catch (...) {
        reportEntryFailure(id, QStringLiteral("save failed: "), couldNotBeSaved(), std::current_exception());
        return;
    }
    replace(saved);
    flashSaved(id);
}

// MARK: - Acting on an entry

void AppModel::copyMarkdown(const std::optional<QString>& id)
{
    const std::optional<QString> target = id ? id : selectedID();
    const std::optional<Entry> current = target ? entry(*target) : std::nullopt;
    if (!current) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(MarkdownRenderer::render(*current, EntryStore::attachmentsFolderName));
    setCopiedFlashID(current->id);
    runAfter(&AppModel::m_copiedFlashTask, flashSeconds, [this] { setCopiedFlashID(std::nullopt); });
}

void AppModel::showInFinder(const std::optional<QString>& id)
{
    const std::optional<QString> target = id ? id : selectedID();
    if (!target || !m_store || !entry(*target)) {
        return;
    }
    QString folder;
    try {
        folder = m_store->entryFolderURL(*target);
    } catch (...) {
        return;
    }
    FileManager::showItems({folder});
}

std::optional<QString> AppModel::audioURL(const Entry& entry) const
{
    if (!entry.audio || !m_store) {
        return std::nullopt;
    }
    QString path;
    try {
        path = m_store->audioURL(entry);
    } catch (...) {
        return std::nullopt;
    }
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

bool AppModel::isSynced(const Entry& entry) const
{
    if (m_settings.syncKind() == SyncProviderKind::off) {
        return false;
    }
    const auto record = syncState().entries.constFind(entry.id);
    return record != syncState().entries.cend() && record->revision == entry.revision;
}

} // namespace jg
