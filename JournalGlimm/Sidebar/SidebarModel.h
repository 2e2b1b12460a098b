#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// What one sidebar row shows of an entry.
struct RowModel {
    QString id;
    QString title;
    std::optional<QString> time;
    QString length;
    bool isTyped = false;
    std::optional<QString> client;
    std::optional<QString> moodKey;
    PipelineStage stage = PipelineStage::recorded;
    std::optional<QString> status;
    std::optional<QString> snippet;

    bool operator==(const RowModel&) const = default;
};

// One entry's row and grouping keys, kept while the entry is unchanged.
struct SidebarEntryInfo {
    Entry entry;
    RowModel row;
    QDateTime day;
    QDateTime month;
    std::optional<QString> moodFilterKey;

    bool operator==(const SidebarEntryInfo&) const = default;
};

// The rows of one day.
struct SidebarDay {
    QDateTime day;
    QList<RowModel> rows;

    bool operator==(const SidebarDay&) const = default;
};

// One month of the sidebar: its title, its days and how many rows it holds.
struct SidebarSection {
    QDateTime month;
    QString title;
    QList<SidebarDay> days;
    int count = 0;

    bool operator==(const SidebarSection&) const = default;
};

// One computed sidebar, unfiltered or the answer to a search.
struct SidebarResult {
    QList<SidebarSection> sections;
    QStringList orderedIDs;
    bool filtered = false;
    QString query;
    double matchMilliseconds = 0;
    double totalMilliseconds = 0;

    bool operator==(const SidebarResult&) const = default;
};

} // namespace jg
