#include "JournalGlimm/SelfTest/AskSelfTest.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/SelfTest/SelfTestAssistant.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <chrono>
#include <QDialog>
#include <QPointer>
#include <QSet>

namespace jg {

namespace {

// Belongs with expectedRange and expectedMood below: the phrase "this month" and the word "happy"
// are what retrieval has to recognize.
const QString englishQuestion = QStringLiteral("What made me happy this month?");
const QString noKeyQuestion = QStringLiteral("Anything?");
const QString expectedRange = QStringLiteral("this month");
const QString expectedMood = QStringLiteral("happy");
const QString indonesianStart = QStringLiteral("Terakhir");
const QString firstMarker = QStringLiteral("[1]");
// The Ask sheet never gets smaller than this.
constexpr int smallestWidth = 620;
// Both limits also stand as "620x520" in the text of the check in checkSheet(), so they have to
// change together.
constexpr int smallestHeight = 520;
// Longer than the pause before the thinking check, so the answer is still
// on its way when it is looked at.
constexpr double answerDelay = 0.9;
// Added to the hold time when pictures are taken. With a hold of 5 s the answer takes 7 s, so the
// thinking state outlasts the 0.3 s pause and its picture.
constexpr double answerDelayBeyondHold = 2.0;

// A text as a label quotes it: between double quotation marks, inner ones
// and backslashes escaped.
QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes come first. The other way round, the ones added before quotation marks would be
    // doubled in turn. A text a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Two items a and b give ["a", "b"], and an empty list gives [].
QString listOf(const QStringList& items)
{
    QStringList written;
    for (const QString& item : items) {
        written.append(quoted(item));
    }
    return QLatin1Char('[') + written.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// No context reads as [], the same as a context without sources.
QString titlesOf(const std::optional<AskContext>& context)
{
    QStringList titles;
    if (context) {
        for (const AskSource& source : context->sources) {
            titles.append(source.title);
        }
    }
    return listOf(titles);
}

QString sizeText(const QSize& size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

QString orNone(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("none"));
}

class AskRun {
public:
    // The model is kept in a QPointer only, so the steps can see when it is gone. The run's clock
    // is shared and does not depend on it.
    AskRun(AppModel& model, std::function<void()> quit)
        : m_model(&model),
          m_run({QStringLiteral("self-test-ask: "), model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    // Dereferences the model unchecked, so after a co_await m_model must be tested before this is
    // called. sheet() below makes that test itself.
    AskController& ask() const { return m_model->ask(); }
    QDialog* sheet() const { return m_model ? AttachedSheet::of(m_model->mainWindow()) : nullptr; }
    // Uses the model's clock, so `start` must come from its continuousNow() as well.
    double secondsSince(ModelClock::Instant start) const
    {
        return std::chrono::duration<double>(m_model->clock().continuousNow() - start).count();
    }
    // Returns a copy, which stays as it was when the controller changes its turns later.
    std::optional<AskTurn> lastTurn() const
    {
        const QList<AskTurn>& turns = ask().turns();
        return turns.isEmpty() ? std::nullopt : std::optional<AskTurn>(turns.constLast());
    }

    QCoro::Task<> checkSheet();
    QSet<QString> happyThisMonth() const;
    QCoro::Task<> englishQuestionSteps();
    std::optional<Entry> newestMentioningFirstName() const;
    QCoro::Task<> indonesianQuestionSteps();
    QCoro::Task<> citationSteps();
    QCoro::Task<> noKeySteps();

    QPointer<AppModel> m_model;
    SelfTestRun m_run;
    // The entry the Indonesian answer cites first, for citationSteps() to open; empty when that
    // answer cites nothing.
    std::optional<QString> m_cited;
};

QCoro::Task<> AskRun::run()
{
    co_await m_run.pause(1.5);
    // All later steps need an open library, so the run reports this one failure and ends.
    if (!m_model || !m_model->store()) {
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("start entries=") + QString::number(m_model->entries().size()) +
              QStringLiteral(" deepSeekKey=") + SelfTestRun::boolean(m_model->hasDeepSeekKey()));

    const double hold = m_run.hold();
    // Without a hold the 0.9 s are enough to outlast the 0.3 s pause before the thinking check.
    // With one, the delay has to cover the time the picture takes too.
    const double delay = hold > 0 ? hold + answerDelayBeyondHold : answerDelay;
    // Installed before the sheet opens, because the first check on it expects an assistant.
    ask().setAssistantOverride(
        std::make_shared<SelfTestAssistant>(delay, m_model->clock().shared_from_this()));
    ask().open();
    co_await m_run.pause(1);
    if (!m_model) {
        co_return;
    }
    co_await checkSheet();
    if (!m_model) {
        co_return;
    }
    co_await englishQuestionSteps();
    if (!m_model) {
        co_return;
    }
    co_await indonesianQuestionSteps();
    if (!m_model) {
        co_return;
    }
    co_await citationSteps();
    if (!m_model) {
        co_return;
    }
    co_await noKeySteps();
    if (!m_model) {
        co_return;
    }
    m_run.finish();
}

QCoro::Task<> AskRun::checkSheet()
{
    // Held weakly, since the sheet can be closed during the pauses below.
    const QPointer<QDialog> shown = sheet();
    if (!shown) {
        m_run.check(false, QStringLiteral("sheet open (no sheet)"));
        co_return;
    }
    m_run.check(ask().isPresented(),
                QStringLiteral("sheet open (") + sizeText(shown->frameGeometry().size()) + QLatin1Char(')'));
    // A window of fixed size has equal minimum and maximum sizes.
    m_run.check(shown->minimumSize() != shown->maximumSize(), QStringLiteral("sheet resizable"));
    const QSize first = shown->size();
    // Asks for less than both limits; what the sheet has after the pause is what it allowed.
    shown->resize(400, 300);
    co_await m_run.pause(0.4);
    if (!shown) {
        co_return;
    }
    const QSize got = shown->size();
    // The old size returns before the check, so the later pictures show the sheet as it opened.
    // `got` has already been measured.
    shown->resize(first);
    co_await m_run.pause(0.3);
    m_run.check(got.width() >= smallestWidth && got.height() >= smallestHeight,
                QStringLiteral("never smaller than 620x520 (got ") + sizeText(got) + QLatin1Char(')'));
}

// Computes the expected result straight from the model's entries, independently of the retrieval
// it is compared with.
QSet<QString> AskRun::happyThisMonth() const
{
    QSet<QString> expected;
    const std::optional<DateInterval> month =
        m_model->dayClock().calendar().monthInterval(m_model->clock().now());
    // Without a month the set stays empty, and the retrieval check fails because it asks for a
    // non-empty one.
    if (!month) {
        return expected;
    }
    for (const Entry& entry : m_model->entries()) {
        // Both ends are included, so an entry created exactly at the end of the interval still
        // counts.
        const bool inMonth = month->start <= entry.createdAt && entry.createdAt <= month->end;
        // The mood is normalized first, so another spelling of the same mood counts too.
        if (!entry.deleted && inMonth && MoodVocabulary::normalize(entry.mood) == expectedMood) {
            expected.insert(entry.id);
        }
    }
    return expected;
}

QCoro::Task<> AskRun::englishQuestionSteps()
{
    m_run.check(ask().hasAssistant() && ask().turns().isEmpty(),
                QStringLiteral("empty state with suggestions"));
    co_await m_run.shot(QStringLiteral("ask-empty"));
    if (!m_model) {
        co_return;
    }
    // Taken before the question is asked, so it reflects the entries as they are when retrieval
    // starts.
    const QSet<QString> expected = happyThisMonth();

    const ModelClock::Instant started = m_model->clock().continuousNow();
    // Started on its own, so the thinking state can be looked at while the
    // answer is on its way.
    QCoro::Task<> asking = ask().ask(englishQuestion);
    co_await m_run.pause(0.3);
    if (!m_model) {
        co_return;
    }
    const std::optional<AskTurn> thinking = lastTurn();
    m_run.check(thinking && thinking->isThinking,
                QStringLiteral("thinking state while the answer is on its way"));
    co_await m_run.shot(QStringLiteral("ask-thinking"));
    // Waits out the rest of the delay; the context and the answer read below belong to the
    // finished turn.
    co_await asking;
    if (!m_model) {
        co_return;
    }

    const std::optional<AskContext>& context = ask().lastContext();
    const std::optional<AskTurn> last = lastTurn();
    const std::optional<QString> label =
        context && context->range ? std::optional<QString>(context->range->label) : std::nullopt;
    // A context without a range leaves the label empty, which fails the comparison and is written
    // as "none".
    m_run.check(label == expectedRange,
                QStringLiteral("date understood: '") + orNone(label) + QLatin1Char('\''));

    const QStringList ids = context ? context->entryIDs() : QStringList();
    const QSet<QString> retrieved(ids.cbegin(), ids.cend());
    // Compared as sets, so the order of the sources does not matter. A library with no happy entry
    // this month fails here instead of passing with two empty sets.
    m_run.check(!expected.isEmpty() && retrieved == expected,
                QStringLiteral("retrieval picked this month's happy entries (") +
                    QString::number(retrieved.size()) + QStringLiteral(" of ") +
                    QString::number(expected.size()) + QStringLiteral(": ") + titlesOf(context) +
                    QLatin1Char(')'));

    const std::optional<AskAnswer> answer = last ? last->answer : std::nullopt;
    m_run.check(answer && !last->isThinking,
                QStringLiteral("answer shown after ") + QString::asprintf("%.1f", secondsSince(started)) +
                    QStringLiteral(" s: '") + (answer ? answer->text : QStringLiteral("none")) +
                    QLatin1Char('\''));

    const QStringList cited = answer ? answer->citedEntryIDs : QStringList();
    // At most two citations are expected: 0 retrieved entries give 0, 1 gives 1, and 5 give 2.
    const qsizetype wanted = retrieved.size() > 1 ? 2 : retrieved.size();
    m_run.check(cited.size() == wanted && answer && answer->text.contains(firstMarker),
                QStringLiteral("citations mapped (") + listOf(cited) + QLatin1Char(')'));
}

// Tries the entries one at a time through the application's own search, so an entry mentions the
// name exactly when that search finds it.
std::optional<Entry> AskRun::newestMentioningFirstName() const
{
    const QString name = QString::fromLatin1(AskSelfTest::firstName);
    std::optional<Entry> newest;
    for (const Entry& entry : m_model->entries()) {
        if (entry.deleted || EntrySearch::filter({entry}, name).isEmpty()) {
            continue;
        }
        // Strictly later, so of two entries with the same time the first in the list stays.
        if (!newest || entry.createdAt > newest->createdAt) {
            newest = entry;
        }
    }
    return newest;
}

QCoro::Task<> AskRun::indonesianQuestionSteps()
{
    // Determined before asking, so the expected entry does not depend on the answer.
    const std::optional<Entry> newest = newestMentioningFirstName();
    const QString question = AskSelfTest::indonesianQuestion();
    QCoro::Task<> asking = ask().ask(question);
    co_await asking;
    if (!m_model) {
        co_return;
    }
    const std::optional<AskContext>& context = ask().lastContext();
    const std::optional<AskTurn> last = lastTurn();
    // Only the first source is compared: further ones may follow, but the latest meeting has to
    // lead.
    const bool newestFirst = newest && context && !context->sources.isEmpty() &&
                             context->sources.constFirst().entryID == newest->id;
    m_run.check(newestFirst,
                QStringLiteral("retrieval for '") + question + QStringLiteral("' -> ") + titlesOf(context));
    const std::optional<AskAnswer> answer = last ? last->answer : std::nullopt;
    m_run.check(answer && answer->text.startsWith(indonesianStart),
                QStringLiteral("answer in Indonesian: '") + (answer ? answer->text : QStringLiteral("none")) +
                    QLatin1Char('\''));
    // The English question and this one. citationSteps() expects the same two after the sheet has
    // been closed and opened again.
    m_run.check(ask().turns().size() == 2, QStringLiteral("history keeps both turns"));
    if (answer && !answer->citedEntryIDs.isEmpty()) {
        m_cited = answer->citedEntryIDs.constFirst();
    }
    co_await m_run.shot(QStringLiteral("ask-conversation"));
}

QCoro::Task<> AskRun::citationSteps()
{
    if (m_cited) {
        // One call has to do both things checked below, select the entry and close the sheet; the
        // pause gives the closing time to end.
        ask().openEntry(*m_cited);
        co_await m_run.pause(0.8);
        if (!m_model) {
            co_return;
        }
        m_run.check(!ask().isPresented() && m_model->selectedID() == m_cited && !sheet(),
                    QStringLiteral("citation selects ") + *m_cited + QStringLiteral(" and closes the sheet"));
    } else {
        m_run.check(false, QStringLiteral("a citation to click"));
    }
    if (!m_model) {
        co_return;
    }
    // Opened again to show that closing the sheet does not drop the turns. The next steps also
    // need it open.
    ask().open();
    co_await m_run.pause(0.8);
    if (!m_model) {
        co_return;
    }
    m_run.check(ask().isPresented() && ask().turns().size() == 2,
                QStringLiteral("history kept for the session"));
}

QCoro::Task<> AskRun::noKeySteps()
{
    // With the override gone, it is the configured key that decides whether there is an assistant,
    // so its presence is read afresh before the checks.
    ask().setAssistantOverride(nullptr);
    m_model->refreshKeyPresence();
    co_await m_run.pause(0.5);
    if (!m_model) {
        co_return;
    }
    // With a key the state to be checked cannot appear, so the step is skipped with a note and not
    // counted as a failure. The sheet is closed on this way out as well.
    if (m_model->hasDeepSeekKey()) {
        m_run.say(QStringLiteral(
            "skip no-key check: a DeepSeek key is configured (run with --no-keychain --no-env)"));
        ask().setPresented(false);
        co_await m_run.pause(0.5);
        co_return;
    }
    m_run.check(!ask().hasAssistant(), QStringLiteral("no-key state shown without a key"));
    // Removes the two earlier turns, so the picture shows the no-key state and the turn read below
    // comes from the question that follows.
    ask().clear();
    co_await m_run.pause(0.4);
    co_await m_run.shot(QStringLiteral("ask-nokey"));
    if (!m_model) {
        co_return;
    }
    QCoro::Task<> asking = ask().ask(noKeyQuestion);
    co_await asking;
    if (!m_model) {
        co_return;
    }
    const std::optional<AskTurn> last = lastTurn();
    // The turn must carry an error and no answer; the error text is printed so that it can be read
    // in the log.
    m_run.check(last && last->error && !last->answer, QStringLiteral("asking without a key explains it: '") +
                                                          orNone(last ? last->error : std::nullopt) +
                                                          QLatin1Char('\''));
    ask().setPresented(false);
    co_await m_run.pause(0.5);
}

} // namespace

QCoro::Task<> AskSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> AskSelfTest::run(AppModel& model, std::function<void()> quit)
{
    // Kept in this coroutine's frame, because the steps go on using it through `this` after each
    // suspension.
    AskRun askRun(model, std::move(quit));
    co_await askRun.run();
}

// Built from the same firstName that newestMentioningFirstName() searches for, so the question and
// the expected entry cannot drift apart.
QString AskSelfTest::indonesianQuestion()
{
    return QStringLiteral("Kapan terakhir aku ketemu ") + QString::fromLatin1(firstName) + QLatin1Char('?');
}

} // namespace jg
