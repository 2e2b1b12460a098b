#pragma once

#include <memory>
#include <QString>

namespace jg {

class SyncProvider;

// A provider with the id its sync state is kept under.
struct SyncTarget {
    std::shared_ptr<SyncProvider> provider;
    QString targetID;
};

} // namespace jg
