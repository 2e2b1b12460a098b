// The Ask sheet in its three looks: without a key (the notice), with a key
// and no turns (the suggestions), and a conversation of an answered, a
// failed and a thinking turn.
#include "JournalCore/Ask/AskContext.h"
#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <condition_variable>
#include <mutex>

namespace jg::render {

namespace {

// Builds the Ask sheet on a model with a library of its own and brings it into one of three states
// before the view is created. The constructor sets the clock, key and settings on the fixture,
// makes the model, waits until it has loaded and reports the expected key state, and then writes
// three entries. For the conversation, a scripted assistant replaces the real one and three
// questions are asked in turn. The question constants link the two sides: the constructor sends
// them and the assistant picks its outcome by comparing them.
const QStringList askSheetStates = {QStringLiteral("no-key"), QStringLiteral("empty"),
                                    QStringLiteral("conversation")};

// Has no comparison of its own in the assistant: a question that equals neither of the next two
// gets the answer.
const QString answered = QStringLiteral("When did I go for a run?");
const QString failed = QStringLiteral("How did last week feel?");
const QString thinking = QStringLiteral("What did I write about Ana?");

// Answers the first question from its sources, fails the second as a lost
// connection would, and keeps the third thinking until the sheet goes.
class ScriptedAssistant : public JournalAssistant {
public:
    AskAnswer answer(const QString& question, const AskContext& context, const std::optional<QString>&,
                     std::stop_token stop) override
    {
        if (question == failed) {
            throw JournalError::network(QStringLiteral("offline"));
        }
        if (question == thinking) {
            // Nothing notifies this variable and the predicate stays false, so only a stop request
            // ends the wait. The _any variant is needed because std::condition_variable has no
            // wait that takes a stop token.
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait(lock, stop, [] { return false; });
            throw JournalError::cancelled();
        }
        // Takes at most two ids, one for each marker in the text; mid() shortens the list without
        // an error when the context holds fewer.
        const QStringList ids = context.entryIDs().mid(0, 2);
        return {QStringLiteral("You went for a **run by the river** on Tuesday [1] and ran again with Ana on "
                               "Thursday evening [2]."),
                ids, context.entryIDs()};
    }

    Reflection reflect(const ReflectionInput&, std::stop_token) override
    {
        // Throws instead of returning an empty reflection, so an unexpected call shows up as an
        // error.
        throw JournalError::invalidResponse(QStringLiteral("not used"));
    }
};

class AskSheetSample : public QWidget {
public:
    explicit AskSheetSample(const RenderContext& context)
    {
        // "empty" is not compared anywhere below: it is the path with a key and no questions,
        // which an unknown or missing state takes too.
        const QString state = context.options.value(QStringLiteral("state"));
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state != QStringLiteral("no-key")) {
            fixture.keychain->setSecret(QStringLiteral("sk-render"), SecretKey::deepSeekAPIKey);
        }
        fixture.settings->setUseOwnKeys(true);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        // Waits for the key state this sample expects, true or false, so the sheet is not built
        // while the model still reports the other one.
        test::processEventsUntil(
            [&] { return model->hasDeepSeekKey() == (state != QStringLiteral("no-key")); });
        addEntries(context.now);
        AskController& ask = model->ask();
        ask.start(model.get());
        if (state == QStringLiteral("conversation")) {
            ask.setAssistantOverride(std::make_shared<ScriptedAssistant>());
            for (const QString& question : {answered, failed, thinking}) {
                ask.ask(question);
                // Lets each turn settle before the next question. The first two end as soon as
                // they are answered or refused; the third never stops thinking, so its wait runs
                // the full two seconds and the loop then moves on.
                test::processEventsUntil([&] { return !ask.turns().constLast().isThinking; },
                                         std::chrono::seconds(2));
            }
            ask.setDraft(QStringLiteral("And the week before?"));
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AskView(*model));
    }

    void addEntries(const QDateTime& now)
    {
        const struct {
            const char* suffix;
            const char* title;
            const char* tag;
            int daysAgo;
        } written[] = {
            {"run01", "Run by the river", "running", 4},
            {"run02", "Evening run with Ana", "running", 2},
            {"work1", "Long day at work", "work", 1},
        };
        for (const auto& entry : written) {
            const QDateTime createdAt = now.addDays(-entry.daysAgo);
            // The id joins the creation time and the suffix: with now at 09:30:00, the first entry
            // gets the date four days earlier followed by _093000_run01.
            const QString id =
                createdAt.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + QString::fromUtf8(entry.suffix);
            Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
            made.title = QString::fromUtf8(entry.title);
            made.tags = {QString::fromUtf8(entry.tag)};
            model->store()->create(made);
        }
        model->reloadEntries();
        // The count must match the rows of the table above; with another number of rows this
        // condition would not come true.
        test::processEventsUntil([&] { return model->entries().size() == 3; });
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeAskSheetSample(const RenderContext& context)
{
    return std::make_unique<AskSheetSample>(context);
}

QList<RenderVariant> askSheetVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("ask-sheet"), askSheetStates, given);
}

} // namespace jg::render
