// The tag manager sheet: with no tags; with tags spelled four ways and two
// of them ticked; while a change is applied (3 of 10 entries); after a
// change failed; and with a rename open.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/TagFooterStatus.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagManagerView.h"
#include "RenderedViews.h"
#include "support/AwaitTask.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

// Builds the tag manager sheet on a real model filled with sample entries and brings it to the one
// state named in the render options. The entries go into the store first and are reloaded into the
// model, then the tag controller is started and moved into the state, and last the view is built
// on top. The empty state skips the entries, and the applying state is set on the finished view.
const QStringList tagManagerStates = {QStringLiteral("empty"), QStringLiteral("variants"),
                                      QStringLiteral("applying"), QStringLiteral("error"),
                                      QStringLiteral("rename")};

// One inner list per entry. Work occurs in four entries under three spellings, and run in three as
// run, Run and #run.
const QList<QStringList> sampleTags = {
    {"Work", "garden", "run"},
    {"work", "garden"},
    {"WORK", "travel", "Run"},
    {"home", "idea"},
    {"Home", "#run"},
    {"Idea", "reading", "work"},
    {"a very long tag name that will not fit in the row"},
};

class TagManagerSample : public QWidget {
public:
    explicit TagManagerSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        if (state != QStringLiteral("empty")) {
            for (int index = 0; index < sampleTags.size(); ++index) {
                // Entries lie nine days apart going back from the fixed time, so each gets its own
                // id: with a clock at 2024-05-14 09:41 UTC, index 2 becomes
                // 2024-04-26_094100_tag2x.
                const QDateTime createdAt = context.now.addDays(-index * 9);
                Entry entry = EntryStoreFixtures::sampleEntry(
                    createdAt.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) +
                        QStringLiteral("tag%1x").arg(index),
                    createdAt);
                entry.tags = sampleTags[index];
                model->store()->create(entry);
            }
            // The entries were created directly in the store, so the model has to reload, and the
            // wait lasts until all seven are listed.
            model->reloadEntries();
            test::processEventsUntil([&] { return model->entries().size() == sampleTags.size(); });
        }
        TagManagerController& tags = model->tagManager();
        tags.start(model.get());
        tags.setPresented(true);
        if (state == QStringLiteral("variants")) {
            tags.setSelection({QStringLiteral("garden"), QStringLiteral("travel")});
        }
        if (state == QStringLiteral("error")) {
            // The new name is only blanks and a hash sign. Waiting for the result lets the attempt
            // finish before the view is built.
            AwaitTask::result(
                tags.apply(TagOperation::rename(QStringLiteral("idea"), QStringLiteral(" # "))));
        }
        if (state == QStringLiteral("rename")) {
            tags.setRenameDraft(QStringLiteral("garden"));
            tags.setRenaming(QStringLiteral("garden"));
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new TagManagerView(*model);
        column->addWidget(view);
        // No change is running here; only the footer is told so, which is why the view must exist
        // first.
        if (state == QStringLiteral("applying")) {
            // A run held at 3 of 10 entries, as its footer shows it.
            view->footerStatus()->setState({true, {3, 10}, std::nullopt, false});
        }
    }

    // Declared before the model made from it, so it is destroyed after the model.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeTagManagerSample(const RenderContext& context)
{
    return std::make_unique<TagManagerSample>(context);
}

QList<RenderVariant> tagManagerVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("tag-manager"), tagManagerStates, given);
}

} // namespace jg::render
