// The Replace in Journal sheet in its looks: nothing typed yet, a preview
// with one entry left out, a word found nowhere, a replace under way, and
// the outcome of a replace with its Undo.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/FindReplaceView.h"
#include "RenderedViews.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <condition_variable>
#include <mutex>
#include <QThreadPool>

namespace jg::render {

namespace {

// Builds the Replace in Journal sheet on a real model with four written entries and brings its
// controller to the state asked for before the view is made. Each state goes a part of the same
// way: open, type, plan, uncheck an entry, apply. Planning and applying finish later, so the
// sample runs the event loop until the controller reports the result. For a replace that must not
// finish, HeldWorkers fills the shared thread pool first and is released when the sample is
// destroyed.
const QStringList findReplaceSheetStates = {QStringLiteral("empty"), QStringLiteral("plan"),
                                            QStringLiteral("no-matches"), QStringLiteral("replacing"),
                                            QStringLiteral("undo")};

// Holds every worker of the shared pool until released, so a replace
// started meanwhile stays under way for the picture.
class HeldWorkers {
public:
    // Starts one blocking task per thread the pool may have, and returns only when all of them are
    // running. From then on a newly started task finds no free thread and stays in the queue.
    HeldWorkers()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int worker = 0; worker < pool->maxThreadCount(); ++worker) {
            pool->start([this] {
                std::unique_lock lock(m_mutex);
                ++m_held;
                m_changed.notify_all();
                // Waiting gives up the mutex, so the other workers can count themselves in. The
                // condition guards against waking without a release.
                m_changed.wait(lock, [this] { return m_released; });
            });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this, pool] { return m_held == pool->maxThreadCount(); });
    }
    // The tasks use this object's members, so it must not go before they have returned. Waiting
    // for the whole pool also lets the work queued behind them run to its end.
    ~HeldWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    // Guards m_held and m_released, which the workers and the owning thread both use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
};

class FindReplaceSheetSample : public QWidget {
public:
    explicit FindReplaceSheetSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        addEntries(context.now);
        FindReplaceController& controller = model->findReplace();
        controller.start(model.get());
        controller.open();
        if (state != QStringLiteral("empty")) {
            // No written entry contains "espresso", while "coffee" stands in the text of three of
            // the four.
            controller.setFind(state == QStringLiteral("no-matches") ? QStringLiteral("espresso")
                                                                     : QStringLiteral("coffee"));
            controller.setReplacement(QStringLiteral("tea"));
            plan(controller);
        }
        if (state == QStringLiteral("plan")) {
            // Index 1 relies on "coffee" matching at least two entries and on plan() having waited
            // for the result.
            controller.setChecked(controller.plan()->items.at(1).id, false);
        } else if (state == QStringLiteral("undo")) {
            controller.setChecked(controller.plan()->items.at(1).id, false);
            auto replacing = controller.apply();
            // Both conditions are needed: the outcome must have arrived and the replace must be
            // over. The wait lasts five seconds at most.
            test::processEventsUntil(
                [&] { return controller.status().has_value() && !controller.isApplying(); },
                std::chrono::seconds(5));
        } else if (state == QStringLiteral("replacing")) {
            // The workers must be held before apply starts, or the replace could finish before the
            // picture is taken.
            held = std::make_unique<HeldWorkers>();
            auto replacing = controller.apply();
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new FindReplaceView(*model));
    }

    ~FindReplaceSheetSample() override
    {
        // Comes first so that the held replace can finish while controller, model and library are
        // all still there.
        held.reset();
        // The sheet goes before the model it reads.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    // Starts a search for the current words and waits until the plan belongs to them and no search
    // is running. Callers read plan() straight afterwards, which depends on this wait.
    static void plan(FindReplaceController& controller)
    {
        auto planning = controller.refreshPreview();
        test::processEventsUntil([&] { return controller.planIsCurrent() && !controller.isSearching(); },
                                 std::chrono::seconds(5));
    }

    void addEntries(const QDateTime& now)
    {
        const struct {
            const char* suffix;
            const char* title;
            const char* text;
            int daysAgo;
        } written[] = {
            {"cafe1", "Morning at the corner café",
             "Started the day with a slow coffee by the window while the street woke up. The barista "
             "remembered "
             "my order, which felt like a small kindness, and I wrote three pages before the coffee went "
             "cold "
             "and the light moved across the table.",
             1},
            {"walk1", "A long walk by the river with Ana and her dog, who would not stop chasing ducks",
             "We walked for two hours and stopped for coffee at the kiosk.", 3},
            {"work1", "Deadline day", "Too much coffee, not enough sleep. Still, the release went out.", 6},
            {"read1", "Quiet evening", "Read on the balcony until it was dark.", 8},
        };
        for (const auto& entry : written) {
            const QDateTime createdAt = now.addDays(-entry.daysAgo);
            // With the clock at 2025-03-14 08:00:00, the first entry gets the ID
            // "2025-03-13_080000_cafe1". The differing suffixes would keep IDs apart even at equal
            // times.
            const QString id =
                createdAt.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + QString::fromUtf8(entry.suffix);
            Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
            made.title = QString::fromUtf8(entry.title);
            made.transcript.tidy = QString::fromUtf8(entry.text);
            model->store()->create(made);
        }
        model->reloadEntries();
        // The number must match the table above. With an entry more or less, this condition would
        // not come true.
        test::processEventsUntil([&] { return model->entries().size() == 4; });
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<HeldWorkers> held;
};

} // namespace

std::unique_ptr<QWidget> makeFindReplaceSheetSample(const RenderContext& context)
{
    return std::make_unique<FindReplaceSheetSample>(context);
}

QList<RenderVariant> findReplaceSheetVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("find-replace-sheet"), findReplaceSheetStates, given);
}

} // namespace jg::render
