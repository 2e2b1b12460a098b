#include "JournalGlimm/Tags/TagMerge.h"

#include "JournalGlimm/Tags/TagManagerController.h"

#include <QPointer>

namespace jg {

namespace {

QCoro::Task<> mergeThenClear(QPointer<TagManagerController> controller, QStringList sources, QString target)
{
    // Awaited from a variable: g++ 12 may destroy the temporaries of a
    // co_await expression twice.
    auto merging = controller->apply(TagOperation::merge(sources, target));
    co_await merging;
    if (controller) {
        controller->setSelection({});
    }
}

} // namespace

void TagMerge::start(TagManagerController& controller, const QStringList& sources, const QString& target)
{
    mergeThenClear(&controller, sources, target);
}

} // namespace jg
