#pragma once

#include <QString>

namespace jg {

// Entry counts as the interface shows them. Stateless.
namespace EntryCountText {

// "1 entry" or "%d entries" (also "0 entries").
QString entries(qint64 count);

} // namespace EntryCountText

} // namespace jg
