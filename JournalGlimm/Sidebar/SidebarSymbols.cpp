#include "JournalGlimm/Sidebar/SidebarSymbols.h"

namespace jg {

QString SidebarSymbols::source(EntrySource source)
{
    return source == EntrySource::text ? QStringLiteral("pencil") : QStringLiteral("mic.fill");
}

QString SidebarSymbols::origin(EntryOrigin origin)
{
    switch (origin) {
    case EntryOrigin::web:
        return QStringLiteral("globe");
    case EntryOrigin::telegram:
        return QStringLiteral("paperplane");
    case EntryOrigin::cli:
        return QStringLiteral("terminal");
    case EntryOrigin::agent:
        return QStringLiteral("sparkles");
    case EntryOrigin::otherApp:
        return QStringLiteral("square.and.arrow.down");
    case EntryOrigin::otherMac:
        return QStringLiteral("laptopcomputer");
    case EntryOrigin::synced:
        break;
    }
    return QStringLiteral("icloud");
}

} // namespace jg
