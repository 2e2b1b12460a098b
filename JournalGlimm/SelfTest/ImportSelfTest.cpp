/*
 * Drives the real import through the application model and checks what it leaves behind. ImportRun
 * builds fixtures in a scratch folder, opens the Day One plan, imports it, and then checks report,
 * files, entries and sidebar; after that it repeats the import, does the same with an Apple
 * Journal folder, and ends with the index and the totals. The steps share the store, the first
 * entry count and the first report, so their order is fixed. The first three end the run when they
 * fail, since the rest builds on them; later failures are recorded and the run goes on.
 */
#include "JournalGlimm/SelfTest/ImportSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <memory>
#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <variant>

namespace jg {

namespace {

constexpr double importPollInterval = 0.05;
// 200 polls of 0.05 seconds give the import 10 seconds to finish.
constexpr int importPollLimit = 200;
constexpr double sheetShownSeconds = 4;
// Time for the sheet to go away before the next step looks at the window or opens it again.
constexpr double closeSeconds = 0.6;

// How failure labels name a phase: its case and what it carries.
QString phaseText(const ImportController::Phase& phase)
{
    // One overload for each kind of phase. A phase added to the variant without one here stops
    // std::visit from compiling, so no label can go without a name.
    struct Words {
        QString operator()(const ImportController::Idle&) const { return QStringLiteral("idle"); }
        QString operator()(const ImportController::Reading&) const { return QStringLiteral("reading"); }
        QString operator()(const ImportController::Ready& ready) const
        {
            return QStringLiteral("ready(") + ready.plan.summary() + QLatin1Char(')');
        }
        QString operator()(const ImportController::Failed& failed) const
        {
            return QStringLiteral("failed(") + failed.message + QLatin1Char(')');
        }
        QString operator()(const ImportController::Importing& importing) const
        {
            return QStringLiteral("importing(") + QString::number(importing.progress.completed) +
                   QLatin1Char('/') + QString::number(importing.progress.total) + QLatin1Char(')');
        }
        QString operator()(const ImportController::Finished& finished) const
        {
            return QStringLiteral("finished(") + finished.report.summary() + QLatin1Char(')');
        }
    };
    return std::visit(Words{}, phase);
}

// Seconds with at least one digit after the point: "1.0", "0.96".
QString secondsText(double seconds)
{
    QString text = SelfTestRun::number(seconds);
    // A number with an exponent is left alone: "1e-07" would otherwise become "1e-07.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// "import-self-test-<whole seconds>-<random>" beside the library, made here
// so that two runs started in the same second never share it. The random
// part is short: a longer name would read as a token to the log's redaction
// and the start line would lose the folder's path.
QString makeScratch(const QString& parent, const QDateTime& now)
{
    const QString stem =
        QStringLiteral("import-self-test-") + QString::number(now.toSecsSinceEpoch()) + QLatin1Char('-');
    QString path;
    // Bounded, so that a parent in which no folder can be made does not keep the loop going.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // 36 * 36 * 36 is 46656, so in base 36 the random part has at most three characters, from
        // "0" to "zzz".
        path = QDir(parent).filePath(stem +
                                     QString::number(QRandomGenerator::global()->bounded(36 * 36 * 36), 36));
        // mkdir fails on a folder that exists: the one that succeeds is ours.
        if (QDir().mkdir(path)) {
            break;
        }
    }
    return path;
}

// The state of one run. Its coroutines use `this` after each suspension, so the object must live
// until run() has ended.
class ImportRun {
public:
    // An absent fixture maker falls back to the standard one. The hold counts as asked for once
    // the variable is set, even to an empty value.
    ImportRun(AppModel& model, ImportSelfTest::Options options)
        : m_model(model), m_run({QStringLiteral("self-test-import: "), model.clock().shared_from_this(),
                                 std::move(options.quit)}),
          m_makeFixtures(options.makeFixtures ? std::move(options.makeFixtures)
                                              : &ImportSelfTestFixtures::make),
          m_holding(qEnvironmentVariableIsSet("GL_SELFTEST_HOLD"))
    {
    }

    QCoro::Task<> run();

private:
    ImportController& importer() const { return m_model.importer(); }
    qsizetype entryCount() const { return m_model.entries().size(); }
    // The sheet stays up for a person to look at only while a hold is asked for.
    QCoro::Task<> sheetShown(const QString& what);
    QCoro::Task<> closeSheet();
    QCoro::Task<bool> buildFixtures();
    QCoro::Task<bool> dayOnePlan();
    QCoro::Task<bool> dayOneImport();
    QCoro::Task<> checkReport();
    void checkAttachments();
    void checkVoiceEntry();
    QCoro::Task<> modelAndSidebar();
    QCoro::Task<> secondDayOneImport();
    QCoro::Task<> appleJournalImport();
    QCoro::Task<> secondAppleJournalImport();
    void indexAndTotals();

    AppModel& m_model;
    SelfTestRun m_run;
    std::function<ImportSelfTestFixtures(const QString&)> m_makeFixtures;
    bool m_holding;
    // Shared, so the store stays alive for the run's checks even if the model lets go of it.
    std::shared_ptr<EntryStore> m_store;
    // Entries in the library before the first import; the later checks expect exactly 3 and then 5
    // more, so nothing else may add entries during the run.
    qsizetype m_before = 0;
    QString m_scratch;
    ImportSelfTestFixtures m_fixtures;
    // Report of the first Day One import. The checks of attachments, voice entry and sidebar take
    // their ids from it; the later imports keep their reports to themselves.
    ImportReport m_report;
    // Set by the polling in dayOneImport once a poll meets the importing phase, and never cleared.
    bool m_importingSeen = false;
};

QCoro::Task<> ImportRun::sheetShown(const QString& what)
{
    // `what` is read before the first suspension only, because callers pass a temporary that is
    // gone by the time the pause ends.
    m_run.say(what + QStringLiteral(" sheet shown"));
    if (m_holding) {
        co_await m_run.pause(sheetShownSeconds);
    }
}

// Ends an import step, so that the next one starts with no sheet on the window.
QCoro::Task<> ImportRun::closeSheet()
{
    importer().setPresented(false);
    co_await m_run.pause(closeSeconds);
}

QCoro::Task<bool> ImportRun::buildFixtures()
{
    // The worker gets copies of the maker and the path, so it shares no members with this object
    // while it runs.
    const auto make = m_makeFixtures;
    const QString folder = m_scratch;
    auto building = WorkerCall::run([make, folder] { return make(folder); });
    // An exception from the maker arrives here through the await. It becomes a failed check with
    // its text, and false tells run() to stop.
    try {
        m_fixtures = co_await building;
    } catch (...) {
        m_run.check(false, QStringLiteral("fixtures built (") +
                               JournalError::userText(std::current_exception()) + QLatin1Char(')'));
        co_return false;
    }
    co_return true;
}

// Opens the archive without importing and compares the plan with what the fixtures contain. Gives
// false only when no plan came up; a plan with wrong numbers is recorded and the import still goes
// ahead.
QCoro::Task<bool> ImportRun::dayOnePlan()
{
    importer().setPresented(true);
    auto opening = importer().open(ImportFormat::dayOne, m_fixtures.dayOneZip);
    co_await opening;
    // Lets the window catch up, since the sheet is checked as well as the phase.
    co_await m_run.pause(0.8);
    const auto* ready = std::get_if<ImportController::Ready>(&importer().phase());
    if (ready == nullptr) {
        m_run.check(false, QStringLiteral("Day One plan (phase ") + phaseText(importer().phase()) +
                               QLatin1Char(')'));
        co_return false;
    }
    // Copied, because `ready` points into the controller's own phase and is good only until that
    // phase changes.
    const ImportPlan plan = ready->plan;
    m_run.check(AttachedSheet::of(m_model.mainWindow()) != nullptr, QStringLiteral("import sheet attached"));
    m_run.check(plan.entries == 3 && plan.textEntries == 2 && plan.voiceEntries == 1,
                QStringLiteral("plan '") + plan.summary() + QLatin1Char('\''));
    m_run.check(plan.photos == 2 && plan.alreadyImported == 0,
                QStringLiteral("plan photos %1, already %2").arg(plan.photos).arg(plan.alreadyImported));
    QStringList problems;
    bool missingPhoto = false;
    bool unsupportedMedia = false;
    // Both kinds must turn up at least once. Further problems do not fail the check but do appear
    // in its label.
    for (const ImportProblem& problem : plan.problems) {
        problems.append(ImportController::describe(problem));
        missingPhoto = missingPhoto || problem.kind == ImportProblemKind::missingPhoto;
        unsupportedMedia = unsupportedMedia || problem.kind == ImportProblemKind::unsupportedMedia;
    }
    m_run.check(missingPhoto && unsupportedMedia,
                QStringLiteral("plan problems ") + SelfTestRun::list(problems));
    auto shown = sheetShown(QStringLiteral("plan"));
    co_await shown;
    co_return true;
}

QCoro::Task<bool> ImportRun::dayOneImport()
{
    // Not awaited: the import runs on by itself and is followed below by polling the phase, as the
    // sheet would show it.
    importer().startImport();
    // The controller may be destroyed during the wait. The pointer then turns null and the
    // condition stays false until the time is up.
    const QPointer<ImportController> watched(&importer());
    const auto finished = [this, watched] {
        if (!watched) {
            return false;
        }
        const ImportController::Phase& phase = watched->phase();
        // The condition also keeps a note of the importing phase, which is over by the time the
        // wait ends.
        m_importingSeen = m_importingSeen || std::holds_alternative<ImportController::Importing>(phase);
        return std::holds_alternative<ImportController::Finished>(phase);
    };
    auto waiting = m_run.waitUntil(finished, importPollInterval, importPollInterval * importPollLimit);
    co_await waiting;
    // The phase is read again after the wait, which also ends on timeout. The label then names the
    // phase in which the import got stuck.
    const auto* done = std::get_if<ImportController::Finished>(&importer().phase());
    if (done == nullptr) {
        m_run.check(false, QStringLiteral("Day One import finished (phase ") + phaseText(importer().phase()) +
                               QLatin1Char(')'));
        co_return false;
    }
    // Kept as a copy, since the repeated import replaces the phase that holds it.
    m_report = done->report;
    co_return true;
}

// Compares two views of each new entry: what the store loads and what entry.json says when decoded
// directly. Each attachment named must also exist as a file.
void ImportRun::checkAttachments()
{
    qint64 count = 0;
    bool sound = true;
    for (const QString& id : std::as_const(m_report.createdIDs)) {
        try {
            const Entry entry = m_store->load(id);
            count += entry.attachments.size();
            QFile file(m_store->entryFileURL(id));
            if (!file.open(QIODevice::ReadOnly)) {
                sound = false;
                continue;
            }
            const Entry decoded = JSONCoding::decode<Entry>(file.readAll());
            // `sound` can only go from true to false, so one bad entry is not covered up by a good
            // one after it.
            sound = sound && decoded.attachments == entry.attachments;
            for (const AttachmentInfo& attachment : entry.attachments) {
                sound = sound && QFileInfo::exists(m_store->attachmentURL(id, attachment.fileName));
            }
        } catch (...) {
            // An entry that cannot be loaded fails the check, but the loop goes on so that the
            // count in the label covers the rest.
            sound = false;
        }
    }
    // The two attachments are the two photos of the plan. The count also catches an empty report,
    // for which the loop would leave `sound` true.
    m_run.check(sound && count == 2, QStringLiteral("attachments on disk and in entry.json (%1)").arg(count));
}

void ImportRun::checkVoiceEntry()
{
    // Takes the first voice entry among the new ones; the fixtures hold one. Entries that fail to
    // load are passed over here, as checkAttachments has already failed on them.
    std::optional<Entry> voice;
    for (const QString& id : std::as_const(m_report.createdIDs)) {
        try {
            const Entry entry = m_store->load(id);
            if (entry.source == EntrySource::voice) {
                voice = entry;
                break;
            }
        } catch (...) {
        }
    }
    bool sound = false;
    // Imported audio must look like a finished recording: last stage reached, audio recorded in
    // the entry and the file present. If the path cannot be worked out, `sound` stays false.
    if (voice && voice->pipeline.stage == PipelineStage::done && voice->audio) {
        try {
            sound = QFileInfo::exists(m_store->audioURL(*voice));
        } catch (...) {
        }
    }
    // The duration is there for the reader of the log and is not checked; without a voice entry
    // the label says "none, 0.0 s".
    m_run.check(sound, QStringLiteral("voice entry done with audio (%1, %2 s)")
                           .arg(voice ? voice->id : QStringLiteral("none"),
                                secondsText(voice ? voice->duration : 0.0)));
}

QCoro::Task<> ImportRun::checkReport()
{
    const ImportReport& report = m_report;
    // A quick import can begin and end between two polls, so created entries are taken as proof
    // that the phase was passed.
    m_run.check(m_importingSeen || report.created() > 0, QStringLiteral("progress phase seen"));
    m_run.check(report.created() == 3 && report.textEntries == 2 && report.voiceEntries == 1 &&
                    report.photos == 2 && report.failed == 0,
                QStringLiteral("report '") + report.summary() + QLatin1Char('\''));
    m_run.check(importer().isPresented(), QStringLiteral("summary sheet still shown"));
    checkAttachments();
    checkVoiceEntry();
    // Sorted in a copy, so the label lists the ids in a steady order and the report keeps its own.
    QStringList ids = report.createdIDs;
    ids.sort();
    bool ownZones = true;
    for (const QString& id : std::as_const(ids)) {
        // One id that starts with another year fails the whole check. An empty list would pass,
        // but the check for three created entries fails then.
        ownZones =
            ownZones && (id.startsWith(QLatin1String("2023-")) || id.startsWith(QLatin1String("2024-")));
    }
    m_run.check(ownZones, QStringLiteral("ids use the entries' own time zones ") + SelfTestRun::list(ids));
    auto shown = sheetShown(QStringLiteral("summary"));
    co_await shown;
    co_await m_run.pause(0.5);
}

// Checks that the running model has taken in the new entries without a reload asked for here, and
// then that the summary's way to the sidebar works.
QCoro::Task<> ImportRun::modelAndSidebar()
{
    const qsizetype now = entryCount();
    m_run.check(now == m_before + 3, QStringLiteral("entries %1 -> %2").arg(m_before).arg(now));
    // Collects the row ids across all sections and days, so it does not matter under which heading
    // an entry is shown or whether it appears twice.
    QSet<QString> shown;
    for (const SidebarSection& section : m_model.sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& row : day.rows) {
                shown.insert(row.id);
            }
        }
    }
    bool allShown = true;
    for (const QString& id : std::as_const(m_report.createdIDs)) {
        allShown = allShown && shown.contains(id);
    }
    m_run.check(allShown, QStringLiteral("sidebar shows the imported entries"));
    importer().showInSidebar();
    // Selection and closing are given time to take effect before both are checked together.
    co_await m_run.pause(closeSeconds);
    const std::optional<QString> selected = m_model.selectedID();
    m_run.check(selected == m_report.newestID && !importer().isPresented(),
                QStringLiteral("show in sidebar selects the newest (") +
                    selected.value_or(QStringLiteral("none")) + QLatin1Char(')'));
}

QCoro::Task<> ImportRun::secondDayOneImport()
{
    // The same archive once more. All three entries must be recognised, so the report has 0
    // created and 3 already imported; modelAndSidebar has closed the first summary before this.
    auto running = importer().run(ImportFormat::dayOne, m_fixtures.dayOneZip, false);
    const std::optional<ImportReport> again = co_await running;
    if (again) {
        m_run.check(again->created() == 0 && again->alreadyImported == 3,
                    QStringLiteral("second Day One import '") + again->summary() + QLatin1Char('\''));
    } else {
        m_run.check(false, QStringLiteral("second Day One import ran"));
    }
    co_await closeSheet();
}

// Covers the other format with a folder instead of an archive. A failure here does not end the
// run: the sheet is closed and the repeated import still takes place.
QCoro::Task<> ImportRun::appleJournalImport()
{
    auto running = importer().run(ImportFormat::appleJournal, m_fixtures.appleFolder, false);
    const std::optional<ImportReport> report = co_await running;
    if (!report) {
        m_run.check(false, QStringLiteral("Apple Journal import ran (phase ") +
                               phaseText(importer().phase()) + QLatin1Char(')'));
        co_await closeSheet();
        co_return;
    }
    m_run.check(report->created() == 2 && report->photos == 1 && report->textEntries == 2,
                QStringLiteral("Apple Journal import '") + report->summary() + QLatin1Char('\''));
    QStringList titles;
    // A title that cannot be loaded is left out of the list, so if it was the expected one the
    // check below fails and shows what was found.
    for (const QString& id : report->createdIDs) {
        try {
            titles.append(m_store->load(id).title);
        } catch (...) {
        }
    }
    titles.sort();
    m_run.check(titles.contains(QStringLiteral("Evening walk")),
                QStringLiteral("Apple Journal titles ") + SelfTestRun::list(titles));
    auto shown = sheetShown(QStringLiteral("apple summary"));
    co_await shown;
    co_await closeSheet();
}

// The repeat for the second format: both entries must be found in the index, with 0 created.
QCoro::Task<> ImportRun::secondAppleJournalImport()
{
    auto running = importer().run(ImportFormat::appleJournal, m_fixtures.appleFolder, false);
    const std::optional<ImportReport> again = co_await running;
    // A run that ends without a report is a failure too, not a silent step.
    if (again) {
        m_run.check(again->created() == 0 && again->alreadyImported == 2,
                    QStringLiteral("second Apple Journal import '") + again->summary() + QLatin1Char('\''));
    } else {
        m_run.check(false, QStringLiteral("second Apple Journal import ran"));
    }
    co_await closeSheet();
}

void ImportRun::indexAndTotals()
{
    // Loaded anew through the store instead of asking the controller, so the check sees what the
    // imports have recorded.
    const ImportIndex index = ImportIndex::load(*m_store).index;
    qsizetype dayOneKeys = 0;
    qsizetype appleKeys = 0;
    // Each key starts with the name of its format. Four imports must leave 3 + 2 keys, as the
    // repeats add none. All keys of the index are counted, so the check needs a library without
    // earlier imports of these formats.
    for (const QString& key : index.items.keys()) {
        dayOneKeys += key.startsWith(QLatin1String("dayone:")) ? 1 : 0;
        appleKeys += key.startsWith(QLatin1String("applejournal:")) ? 1 : 0;
    }
    m_run.check(dayOneKeys == 3 && appleKeys == 2, QStringLiteral("import index %1 has %2 items")
                                                       .arg(ImportIndex::url(*m_store))
                                                       .arg(index.items.size()));
    const qsizetype now = entryCount();
    // 3 Day One entries and 2 from Apple Journal; a repeat that made copies would push the total
    // above this.
    m_run.check(now == m_before + 5, QStringLiteral("entries now %1").arg(now));
    // Shaped like a passed check, so written only when every check passed.
    if (m_run.failures().isEmpty()) {
        m_run.say(QStringLiteral(
            "ok imported 5 entries (3 Day One, 2 Apple Journal), 3 photos, duplicates skipped"));
    }
}

QCoro::Task<> ImportRun::run()
{
    // Gives the application time to open its library before the store is asked for.
    co_await m_run.pause(1.5);
    m_store = m_model.store();
    if (!m_store) {
        // Every way out of this method calls finish(), so a run that stops early still ends
        // properly.
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    // Taken before any import, as the later totals are measured against it.
    m_before = entryCount();
    // Beside the library folder, not inside it, so the fixtures are no part of the library under
    // test.
    m_scratch = makeScratch(QFileInfo(m_store->rootURL()).dir().path(), m_model.clock().now());

    // Each step's task gets a name before it is awaited, for the compiler reason given at
    // ImportSelfTest::run.
    auto building = buildFixtures();
    if (!co_await building) {
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("start library=%1 entries=%2 fixtures=%3")
                  .arg(m_store->rootURL())
                  .arg(m_before)
                  .arg(m_scratch));

    // Plan and import must both succeed to go on: the steps after them read m_report, which only a
    // finished import fills.
    auto planning = dayOnePlan();
    if (!co_await planning) {
        m_run.finish();
        co_return;
    }
    auto importing = dayOneImport();
    if (!co_await importing) {
        m_run.finish();
        co_return;
    }
    auto reporting = checkReport();
    co_await reporting;
    auto sidebar = modelAndSidebar();
    co_await sidebar;
    // The repeat comes after modelAndSidebar, which expects exactly three new entries and the
    // first import's selection.
    auto secondDayOne = secondDayOneImport();
    co_await secondDayOne;
    auto apple = appleJournalImport();
    co_await apple;
    auto secondApple = secondAppleJournalImport();
    co_await secondApple;
    indexAndTotals();
    // Its own scratch files: a failure to remove them changes no result.
    QDir(m_scratch).removeRecursively();
    m_run.finish();
}

} // namespace

QCoro::Task<> ImportSelfTest::run(AppModel& model)
{
    // Named first: g++ 12 destroys a temporary inside a co_await twice.
    QCoro::Task<> running = run(model, Options{});
    co_await running;
}

QCoro::Task<> ImportSelfTest::run(AppModel& model, Options options)
{
    // The run's state lives on the heap: the scenario may outlive a caller
    // that dropped its task.
    const auto scenario = std::make_shared<ImportRun>(model, std::move(options));
    // The shared pointer is a local of this coroutine, so its frame keeps the run alive across the
    // await.
    co_await scenario->run();
}

} // namespace jg
