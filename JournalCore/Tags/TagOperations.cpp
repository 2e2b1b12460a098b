/*
 * Normalizes tag names and carries out a tag operation across an entry store. A run validates the
 * operation, plans it against a listing of the entries and, unless it is a dry run, updates the
 * planned entries one at a time. An entry may change between the listing and its turn, so the
 * update repeats the checks and computes the tags anew from the entry it is handed. The entry
 * points for rename, merge and remove just build the operation and pass it on.
 */
#include "JournalCore/Tags/TagOperations.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextOrder.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace jg {

namespace {

// Raised inside a store update to leave the entry unsaved: it was deleted or
// no longer needs the change by the time its turn came.
struct Unchanged {};

// An unpaired surrogate is returned as its own value. unitsOf() gives 1 for it, so a walk using
// both moves on by one unit and never reads past the end.
char32_t codePointAt(const QString& text, qsizetype at)
{
    const QChar first = text[at];
    if (first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(first, text[at + 1]);
    }
    return first.unicode();
}

qsizetype unitsOf(char32_t codePoint)
{
    return QChar::requiresSurrogates(codePoint) ? 2 : 1;
}

// U+000A to U+000D, U+0085, U+2028 and U+2029 all carry White_Space, so this
// one test covers blanks and line breaks. QString::trimmed() removes the same
// set (the separators and those controls) at the ends.
bool isBlank(char32_t codePoint)
{
    return u_isUWhiteSpace(UChar32(codePoint));
}

// The full lower-case mapping of the root locale: "İ" gives "i̇" whatever the
// user's language, where a Turkish mapping would give "i".
QString lowered(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    // Lowering can lengthen a text, as "İ" goes from one unit to two; the eight spare units let
    // most texts through in a single call.
    QString result(text.size() + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                     reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), "", &status);
    // On overflow ICU still returns the full length needed, so the second call fits. The status
    // has to be reset first, since ICU functions do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length =
            u_strToLower(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                         reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), "", &status);
    }
    // An exactly filled buffer only raises a warning about the missing terminator, which U_FAILURE
    // does not count.
    if (U_FAILURE(status)) {
        return text.toLower();
    }
    result.resize(length);
    return result;
}

// A blank run is only noted, and its single space is written when the next word begins. Leading
// blanks are never noted and trailing ones never written, so "  a \n b " gives "a b".
QString joinedWords(const QString& text)
{
    QString joined;
    joined.reserve(text.size());
    bool pendingBlank = false;
    for (qsizetype at = 0; at < text.size();) {
        const char32_t codePoint = codePointAt(text, at);
        const qsizetype units = unitsOf(codePoint);
        if (isBlank(codePoint)) {
            pendingBlank = !joined.isEmpty();
        } else {
            if (pendingBlank) {
                joined.append(u' ');
                pendingBlank = false;
            }
            joined.append(QStringView(text).mid(at, units));
        }
        at += units;
    }
    return joined;
}

// The merge list is checked first, so a merge lacking both tags and a target reports
// nothingToMerge.
void validate(const TagOperation& operation)
{
    if (const auto* merge = std::get_if<TagOperation::Merge>(&operation.change);
        merge && merge->tags.isEmpty()) {
        throw TagOperationError(TagOperationError::Kind::nothingToMerge);
    }
    if (const std::optional<QString> target = operation.target(); target && target->isEmpty()) {
        throw TagOperationError(TagOperationError::Kind::emptyTag);
    }
}

} // namespace

// description() reads m_kind, so m_kind must stay declared ahead of m_what in the class.
TagOperationError::TagOperationError(Kind kind) : m_kind(kind), m_what(description().toUtf8()) {}

QString TagOperationError::code() const
{
    switch (m_kind) {
    case Kind::emptyTag:
        return QStringLiteral("emptyTag");
    case Kind::nothingToMerge:
        return QStringLiteral("nothingToMerge");
    }
    return QString();
}

QString TagOperationError::description() const
{
    switch (m_kind) {
    case Kind::emptyTag:
        return QStringLiteral("The tag is empty");
    case Kind::nothingToMerge:
        return QStringLiteral("No tags to merge");
    }
    return QString();
}

// Trimming first exposes hashes that follow blanks, and joining the words afterwards drops blanks
// that followed the hashes: "  ## My   Trip " becomes "my trip". Hashes further in stay. A name of
// nothing but hashes and blanks gives an empty string, which validate() refuses as a target.
QString TagOperations::normalize(const QString& name)
{
    QString text = name.trimmed();
    qsizetype hashes = 0;
    while (hashes < text.size() && text[hashes] == u'#') {
        ++hashes;
    }
    text.remove(0, hashes);
    return TextOrder::composed(joinedWords(lowered(text)));
}

TagOperations::Plan TagOperations::affected(const TagOperation& operation, const QList<Entry>& entries)
{
    const QSet<QString> sources = operation.sources();
    Plan plan;
    for (const Entry& entry : entries) {
        if (entry.deleted) {
            continue;
        }
        const bool carries =
            std::any_of(entry.tags.cbegin(), entry.tags.cend(), [&sources](const QString& tag) {
                return sources.contains(TextOrder::composed(tag));
            });
        if (!carries) {
            continue;
        }
        // Counted before the comparison, so matched can exceed the number of ids. Renaming "work"
        // to "Work" matches an entry tagged "work", but the normalized target leaves its list the
        // same.
        ++plan.matched;
        if (!sameTagList(operation.apply(entry.tags), entry.tags)) {
            plan.ids.append(entry.id);
        }
    }
    return plan;
}

TagChangeReport TagOperations::run(const TagOperation& operation, EntryStore& store, bool dryRun,
                                   const QDateTime& now, const Progress& progress)
{
    // Comes before the listing, so an unusable operation throws even for a dry run and before the
    // store is asked for anything.
    validate(operation);
    const Plan plan = affected(operation, store.listAll(false));
    TagChangeReport report{operation, plan.matched, {}, plan.ids, {}, dryRun};
    if (dryRun) {
        return report;
    }
    const qint64 total = plan.ids.size();
    // Announces the total up front, even when it is 0 and the loop never runs.
    if (progress) {
        progress(0, total);
    }
    for (qint64 i = 0; i < total; ++i) {
        const QString& id = plan.ids[i];
        try {
            store.update(id, now, [&operation](Entry& entry) {
                // Returning normally would hand the entry back as changed, so throwing is the way
                // out for one deleted since the listing.
                if (entry.deleted) {
                    throw Unchanged();
                }
                QStringList tags = operation.apply(entry.tags);
                if (sameTagList(tags, entry.tags)) {
                    throw Unchanged();
                }
                entry.tags = std::move(tags);
            });
            // Reached only when the update did not throw. An entry left by Unchanged is in neither
            // touchedIDs nor failures, though it remains in affectedIDs.
            report.touchedIDs.append(id);
        } catch (const Unchanged&) {
        } catch (...) {
            // One failing entry is recorded and the loop goes on to the next, so earlier updates
            // stand.
            report.failures.append(id + QStringLiteral(": ") +
                                   JournalError::userText(std::current_exception()));
        }
        // Outside the try block, so skipped and failed entries advance the progress too and it
        // ends at the total.
        if (progress) {
            progress(i + 1, total);
        }
    }
    return report;
}

TagChangeReport TagOperations::rename(EntryStore& store, const QString& from, const QString& to, bool dryRun,
                                      const QDateTime& now, const Progress& progress)
{
    return run(TagOperation::rename(from, to), store, dryRun, now, progress);
}

TagChangeReport TagOperations::merge(EntryStore& store, const QStringList& tags, const QString& into,
                                     bool dryRun, const QDateTime& now, const Progress& progress)
{
    return run(TagOperation::merge(tags, into), store, dryRun, now, progress);
}

// A delete has no target for validate() to refuse. An entry whose tags are all sources ends with
// an empty list.
TagChangeReport TagOperations::remove(EntryStore& store, const QString& tag, bool dryRun,
                                      const QDateTime& now, const Progress& progress)
{
    return run(TagOperation::remove(tag), store, dryRun, now, progress);
}

} // namespace jg
