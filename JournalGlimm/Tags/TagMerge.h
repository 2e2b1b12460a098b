#pragma once

#include <QStringList>

namespace jg {

class TagManagerController;

// The one way the tag manager's views merge tags: the merge runs in the
// controller, and the ticked tags are cleared once it ends, whatever came
// of it (also when the controller refused it because another change ran).
// Not awaited: the controller's status line tells the outcome.
namespace TagMerge {
void start(TagManagerController& controller, const QStringList& sources, const QString& target);
} // namespace TagMerge

} // namespace jg
