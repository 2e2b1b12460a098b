#pragma once

#include "JournalGlimm/Model/EntryList.h"

namespace jg {

// Drives the entry list's private index, for tests only.
struct EntryListProbe {
    // Points an id at any position, as a stale index would.
    static void setIndex(EntryList& list, const QString& id, qsizetype position)
    {
        list.m_index.insert(id, position);
    }
};

} // namespace jg
