#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include "JournalCore/Support/RawValues.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QHashFunctions>
#include <type_traits>

namespace jg {

namespace {

using GroupKind = CommandPaletteGroup::Kind;

struct GroupRow {
    GroupKind value;
    const char* raw;
    const char* title;
};

constexpr GroupRow groupRows[] = {
    {GroupKind::recent, "recent", "Recent"},
    {GroupKind::goTo, "goTo", "Go to"},
    {GroupKind::entries, "entries", "Entries"},
    {GroupKind::actions, "actions", "Actions"},
};

// Dates hash by their instant: the same instant in two zones compares equal.
qint64 instant(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

QString secondsID(const char* prefix, const QDateTime& start)
{
    return QLatin1String(prefix) + QString::number(start.toSecsSinceEpoch());
}

} // namespace

size_t qHash(const CommandPaletteCommand& command, size_t seed)
{
    using Command = CommandPaletteCommand;
    const size_t kind = command.value.index();
    return std::visit(
        [&](const auto& payload) -> size_t {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, Command::OpenEntry>) {
                return qHashMulti(seed, kind, payload.entryID);
            } else if constexpr (std::is_same_v<Payload, Command::GoToDay>) {
                return qHashMulti(seed, kind, instant(payload.day), payload.entryID);
            } else if constexpr (std::is_same_v<Payload, Command::OpenCalendar>) {
                return qHashMulti(seed, kind, instant(payload.month));
            } else if constexpr (std::is_same_v<Payload, Command::FilterTag>) {
                return qHashMulti(seed, kind, payload.tag);
            } else if constexpr (std::is_same_v<Payload, Command::FilterMood>) {
                return qHashMulti(seed, kind, payload.mood);
            } else if constexpr (std::is_same_v<Payload, Command::SearchAll>) {
                return qHashMulti(seed, kind, payload.query);
            } else {
                return qHashMulti(seed, kind, payload.action);
            }
        },
        command.value);
}

QString CommandPaletteItem::entryID(const QString& entryID)
{
    return QStringLiteral("entry:") + entryID;
}

QString CommandPaletteItem::recentID(const QString& entryID)
{
    return QStringLiteral("recent:") + entryID;
}

QString CommandPaletteItem::dayID(const QDateTime& instant, const CalendarContext& calendar)
{
    return secondsID("day:", calendar.startOfDay(instant));
}

QString CommandPaletteItem::monthID(const QDateTime& instant, const CalendarContext& calendar)
{
    const std::optional<DateInterval> month = calendar.monthInterval(instant);
    return secondsID("month:", month ? month->start : calendar.startOfDay(instant));
}

QString CommandPaletteItem::tagID(const QString& tag)
{
    return QStringLiteral("tag:") + tag;
}

QString CommandPaletteItem::moodID(const QString& mood)
{
    return QStringLiteral("mood:") + mood;
}

QString CommandPaletteItem::actionID(PaletteAction action)
{
    return QStringLiteral("action:") + PaletteActions::rawValue(action);
}

QString CommandPaletteItem::searchID()
{
    return QStringLiteral("search");
}

QString CommandPaletteGroup::rawValue(Kind kind)
{
    return rawValueIn(groupRows, kind);
}

std::optional<CommandPaletteGroup::Kind> CommandPaletteGroup::fromRawValue(const QString& raw)
{
    return fromRawValueIn(groupRows, raw);
}

QString CommandPaletteGroup::localizedTitle(Kind kind)
{
    const GroupRow* row = rowIn(groupRows, kind);
    return row ? L10n::string(QString::fromLatin1(row->title)) : QString();
}

} // namespace jg
