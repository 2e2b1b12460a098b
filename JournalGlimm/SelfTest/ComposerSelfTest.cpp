#include "JournalGlimm/SelfTest/ComposerSelfTest.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/Composer/ComposerDraftStore.h"
#include "JournalGlimm/EntryPage/EntryMetaLine.h"
#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <cmath>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace jg {

namespace {

const QString runnerText =
    QStringLiteral("Runner check: a short typed note about tea, rain and a quiet afternoon.");
const QString cancelledText = QStringLiteral("A second thought I may not keep.");
const QString leftoverText = QStringLiteral("Left for later.");
const QString legacyText = QStringLiteral("Old plain draft.");
const QString menuBarText = QStringLiteral("From the menu bar.");
constexpr int pollLimit = 60;
constexpr double pollInterval = 0.5;
// The draft is saved a moment after the last change; a loaded machine may
// take far longer, so its file is looked at until it holds the change.
constexpr double draftLookInterval = 0.1;
constexpr double draftWaitSeconds = 15;

QString sizeLabel(const QSize& size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

QString composerSecondsText(qint64 milliseconds)
{
    return QString::number(std::llabs(milliseconds) / 1000);
}

bool isTextView(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr;
}

class WriteRun {
public:
    WriteRun(AppModel& model, ComposerSelfTest::Options options)
        : m_model(model), m_run({QStringLiteral("self-test-write: "), model.clock().shared_from_this(),
                                 std::move(options.quit)}),
          m_activeWindow(options.activeWindow ? std::move(options.activeWindow) : [] {
              return static_cast<QWidget*>(QApplication::activeWindow());
          })
    {
    }

    QCoro::Task<> run();

private:
    QDialog* sheet() const { return AttachedSheet::of(m_model.mainWindow()); }
    QString draftPath() const;
    QString legacyDraftPath() const;
    bool draftFileExists() const { return QFile::exists(draftPath()); }
    std::optional<QString> draftText() const;
    QCoro::Task<> waitForEntry(const QString& id, bool stopOnHold);
    QCoro::Task<> keyboard();
    void saveThroughModel();
    void checkSavedEntry(const QString& id);
    QCoro::Task<> runnerCheck();
    QCoro::Task<> cancelling();
    QCoro::Task<> leftoverDraft();
    void legacyDraftBefore();
    QCoro::Task<> legacyDraft();
    void menu();
    QCoro::Task<> windowClosed();

    AppModel& m_model;
    SelfTestRun m_run;
    std::function<QWidget*()> m_activeWindow;
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_textView;
    qint64 m_weekBefore = 0;
};

QString WriteRun::draftPath() const
{
    if (const auto* store = dynamic_cast<const ComposerDraftStore*>(m_model.drafts().get())) {
        return store->url();
    }
    return QDir(m_model.store()->rootURL()).filePath(QStringLiteral("drafts/composer.json"));
}

QString WriteRun::legacyDraftPath() const
{
    return QFileInfo(draftPath()).dir().filePath(QStringLiteral("composer.txt"));
}

std::optional<QString> WriteRun::draftText() const
{
    const std::optional<ComposerDrafts::Draft> draft = m_model.drafts()->load();
    if (!draft) {
        return std::nullopt;
    }
    return draft->text;
}

QCoro::Task<> WriteRun::waitForEntry(const QString& id, bool stopOnHold)
{
    for (int poll = 0; poll < pollLimit && !m_run.isStopped(); ++poll) {
        const std::optional<Entry> entry = m_model.entry(id);
        if (!entry || PipelineStages::isTerminal(entry->pipeline.stage)) {
            co_return;
        }
        if (stopOnHold && entry->pipeline.planBlock()) {
            co_return;
        }
        co_await m_run.pause(pollInterval);
    }
}

void WriteRun::saveThroughModel()
{
    if (m_model.showingComposer()) {
        m_run.say(QStringLiteral("saving through the model instead"));
        m_model.saveComposer(std::nullopt);
    }
}

QCoro::Task<> WriteRun::keyboard()
{
    // What a user does before typing: the application and the sheet in front.
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
    }
    co_await m_run.pause(0.3);
    if (!m_sheet || !m_textView || m_activeWindow() != m_sheet.data()) {
        m_run.say(QStringLiteral(
            "keyboard checks skipped: the sheet is not the key window (the app is in the background)"));
        saveThroughModel();
        co_return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_textView.data())) {
        plain->moveCursor(QTextCursor::End);
    } else if (auto* rich = qobject_cast<QTextEdit*>(m_textView.data())) {
        rich->moveCursor(QTextCursor::End);
    }
    AppModel::sendKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, m_sheet);
    co_await m_run.pause(0.4);
    m_run.check(m_model.showingComposer() &&
                    m_model.composerText() == ComposerSelfTest::sampleParagraph() + QLatin1Char('\n'),
                QStringLiteral("Return in the editor adds a line and does not save"));
    AppModel::sendKey(Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier, m_sheet);
    co_await m_run.pause(0.6);
    m_run.check(!m_model.showingComposer(), QStringLiteral("cmd-Return saves"));
    saveThroughModel();
}

void WriteRun::checkSavedEntry(const QString& id)
{
    const std::optional<Entry> found = m_model.entry(id);
    const Entry entry = found.value_or(Entry());
    const QDateTime now = m_model.clock().now();
    m_run.check(found && m_model.selectedID() == id && entry.createdAt <= now,
                QStringLiteral("new entry selected ") + id);
    m_run.check(found && entry.source == EntrySource::text, QStringLiteral("source == .text"));
    m_run.check(found && !entry.audio && entry.duration == 0, QStringLiteral("audio == nil, duration 0"));
    m_run.check(found && entry.transcript.provider == QStringLiteral("typed"),
                QStringLiteral("provider ") + entry.transcript.provider.value_or(QStringLiteral("nil")));
    m_run.check(found && entry.pipeline.stage == PipelineStage::done,
                QStringLiteral("stage ") + PipelineStages::rawValue(entry.pipeline.stage));
    const QString firstWords =
        ComposerSelfTest::sampleParagraph().split(QLatin1Char(' ')).mid(0, 6).join(QLatin1Char(' '));
    m_run.check(found && entry.title == firstWords && entry.title == EntryID::fallbackTitle(entry),
                QStringLiteral("title '") + entry.title + QStringLiteral("' == first words"));
    m_run.check(!draftFileExists(), QStringLiteral("draft file removed after save"));
    m_run.check(found && !m_model.audioURL(entry), QStringLiteral("audioURL(for:) is nil"));

    std::optional<RowModel> row;
    for (const SidebarSection& section : m_model.sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& candidate : day.rows) {
                if (!row && candidate.id == id) {
                    row = candidate;
                }
            }
        }
    }
    m_run.check(row && row->isTyped, QStringLiteral("sidebar row isTyped (length '") +
                                         (row ? row->length : QStringLiteral("none")) + QStringLiteral("')"));
    const qint64 weekAfter = m_model.weekStats().count;
    m_run.check(weekAfter == m_weekBefore + 1,
                QStringLiteral("home stats ") + QString::number(m_weekBefore) + QStringLiteral(" -> ") +
                    QString::number(weekAfter) + QStringLiteral(" ('") +
                    m_model.homeStatsText().value_or(QStringLiteral("none")) + QStringLiteral("')"));
    const QString meta = EntryMetaLine::text(entry, WordCount::count(entry.displayText()), std::nullopt);
    m_run.check(found && meta.contains(L10n::string(QStringLiteral("Written"))),
                QStringLiteral("detail meta line '") + meta + QStringLiteral("'"));
    Entry busy = entry;
    busy.pipeline.stage = PipelineStage::recorded;
    const std::optional<QString> status = EntryStatus::statusText(busy);
    m_run.check(found && status == L10n::string(QStringLiteral("Tidying…")),
                QStringLiteral("busy status '") + status.value_or(QStringLiteral("none")) +
                    QStringLiteral("'"));
}

QCoro::Task<> WriteRun::runnerCheck()
{
    m_model.openComposer(runnerText);
    co_await m_run.pause(0.5);
    const std::optional<Entry> saved = m_model.saveComposer(true);
    if (!saved) {
        m_run.check(false, QStringLiteral("save with tidy"));
        co_return;
    }
    const QString id = saved->id;
    m_run.check(saved->pipeline.stage == PipelineStage::refining,
                QStringLiteral("tidied typed entry starts at refining"));
    co_await waitForEntry(id, true);
    QStringList stages;
    for (const PipelineStage stage : m_model.selfTestStages().value(id)) {
        stages.append(PipelineStages::rawValue(stage));
    }
    m_run.check(!stages.contains(PipelineStages::rawValue(PipelineStage::transcribing)) &&
                    !stages.contains(PipelineStages::rawValue(PipelineStage::recorded)),
                QStringLiteral("runner stages ") + SelfTestRun::list(stages) +
                    QStringLiteral(" (never transcribing)"));
    const std::optional<Entry> outcome = m_model.entry(id);
    const bool failed = outcome && outcome->pipeline.stage == PipelineStage::failed;
    m_run.say(
        QStringLiteral("runner outcome stage=") +
        (outcome ? PipelineStages::rawValue(outcome->pipeline.stage) : QStringLiteral("gone")) +
        QStringLiteral(" title='") + (outcome ? outcome->title : QString()) + QStringLiteral("' error='") +
        (outcome ? outcome->pipeline.lastError.value_or(QStringLiteral("none")) : QStringLiteral("none")) +
        QStringLiteral("' card='") + (failed ? FailureText::describe(*outcome).message : QString()) +
        QStringLiteral("'"));
    m_run.check(
        outcome && (PipelineStages::isTerminal(outcome->pipeline.stage) ||
                    outcome->pipeline.planBlock() == PlanBlock::signedOut),
        QStringLiteral("runner finished the tidied typed entry, or waits for sign-in when signed out"));
    m_model.requestDelete(id);
    m_model.confirmDelete();
    m_model.finalizePendingDelete();
    m_run.check(!m_model.entry(id), QStringLiteral("runner check entry deleted"));
}

QCoro::Task<> WriteRun::cancelling()
{
    m_model.openComposer(cancelledText);
    co_await m_run.pause(0.6);
    bool viaEscape = false;
    if (QDialog* open = sheet()) {
        open->raise();
        open->activateWindow();
        AppModel::sendKey(Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier, open);
        co_await m_run.pause(0.4);
        viaEscape = m_model.composerConfirmingDiscard();
    }
    if (!viaEscape) {
        m_model.requestCancelComposer();
    }
    m_run.check(m_model.composerConfirmingDiscard() && m_model.showingComposer(),
                QStringLiteral("cancel with text asks 'Discard this entry?' (via Esc: ") +
                    boolText(viaEscape) + QStringLiteral(")"));
    m_run.check(draftFileExists() && draftText() == cancelledText,
                QStringLiteral("draft file exists while asking"));
    m_model.discardComposer();
    co_await m_run.pause(0.3);
    m_run.check(!m_model.showingComposer() && m_model.composerText().isEmpty() && !draftFileExists(),
                QStringLiteral("discard closes the composer and removes the draft"));

    m_model.openComposer();
    co_await m_run.pause(0.3);
    m_model.requestCancelComposer();
    m_run.check(!m_model.showingComposer() && !m_model.composerConfirmingDiscard(),
                QStringLiteral("cancel with nothing written closes at once"));
}

QCoro::Task<> WriteRun::leftoverDraft()
{
    const QDateTime draftDate = m_model.clock().now().addSecs(-10800);
    m_model.drafts()->save(leftoverText, draftDate);
    m_model.drafts()->flush();
    m_model.checkLeftoverDraft();
    m_run.check(m_model.leftoverDraftSavedAt().has_value(), QStringLiteral("leftover draft offered on Home"));
    m_model.openComposer();
    co_await m_run.pause(0.3);
    m_run.check(m_model.composerText() == leftoverText && !m_model.leftoverDraftSavedAt(),
                QStringLiteral("Continue prefills the composer from the draft"));
    const qint64 off = m_model.composerDate().msecsTo(draftDate);
    m_run.check(std::llabs(off) < 1000, QStringLiteral("Continue restores the draft's date (off by ") +
                                            composerSecondsText(off) + QStringLiteral(" s)"));
    const QDateTime earlier = draftDate.addSecs(-1800);
    m_model.setComposerDate(earlier);
    const auto driftOfStored = [this, earlier] {
        const std::optional<ComposerDrafts::Draft> stored = m_model.drafts()->load();
        const QDateTime storedDate =
            stored && stored->date ? *stored->date : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        return storedDate.msecsTo(earlier);
    };
    auto resaved = m_run.waitUntil([driftOfStored] { return std::llabs(driftOfStored()) < 1000; },
                                   draftLookInterval, draftWaitSeconds);
    co_await resaved;
    const qint64 drift = driftOfStored();
    m_run.check(std::llabs(drift) < 1000, QStringLiteral("changing the date re-saves the draft (off by ") +
                                              composerSecondsText(drift) + QStringLiteral(" s)"));
    m_model.discardComposer();
    m_run.check(!draftFileExists(), QStringLiteral("draft discarded"));
}

QCoro::Task<> WriteRun::legacyDraft()
{
    QFile legacy(legacyDraftPath());
    QDir().mkpath(QFileInfo(legacy).absolutePath());
    if (legacy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        legacy.write(legacyText.toUtf8());
        legacy.close();
    }
    const std::optional<ComposerDrafts::Draft> draft = m_model.drafts()->load();
    m_run.check(draft && draft->text == legacyText && !draft->date,
                QStringLiteral("legacy composer.txt draft is read"));
    m_model.openComposer();
    co_await m_run.pause(0.3);
    m_run.check(m_model.composerText() == legacyText &&
                    std::llabs(m_model.composerDate().msecsTo(m_model.clock().now())) < 5000,
                QStringLiteral("legacy draft opens dated now"));
    m_model.discardComposer();
    m_run.check(!draftFileExists() && !QFile::exists(legacyDraftPath()),
                QStringLiteral("legacy draft removed on discard"));
}

void WriteRun::menu()
{
    QWidget* window = m_model.mainWindow();
    const QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    QAction* item = bar ? AppModel::menuItem(bar, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)) : nullptr;
    const QString title = item ? item->text() : QStringLiteral("none");
    m_run.check(item && title == L10n::string(QStringLiteral("New Written Entry…")),
                QStringLiteral("menu shift-cmd-N = '") + title + QStringLiteral("'"));
}

QCoro::Task<> WriteRun::windowClosed()
{
    const QPointer<QWidget> closed = m_model.mainWindow();
    if (closed) {
        closed->close();
    }
    co_await m_run.pause(1);
    m_model.openComposer(menuBarText);
    co_await m_run.pause(2);
    QWidget* now = m_model.mainWindow();
    m_run.check(now != nullptr && (closed.isNull() || now != closed.data()) && now->isVisible() &&
                    AttachedSheet::of(now) != nullptr && m_model.showingComposer(),
                QStringLiteral("Write… with the window closed opens a new window with the composer"));
    m_model.discardComposer();
    co_await m_run.pause(0.5);
}

QCoro::Task<> WriteRun::run()
{
    co_await m_run.pause(1.5);
    if (!m_model.store() || !m_model.drafts()) {
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("start library=") + m_model.store()->rootURL() + QStringLiteral(" entries=") +
              QString::number(m_model.entries().size()) + QStringLiteral(" home='") +
              m_model.homeStatsText().value_or(QStringLiteral("none")) + QStringLiteral("' deepSeekKey=") +
              boolText(m_model.hasDeepSeekKey()) + QStringLiteral(" tidySetting=") +
              boolText(m_model.settings().tidyTypedEntries()) + QStringLiteral(" effectiveTidy=") +
              boolText(m_model.composerTidies()));
    m_weekBefore = m_model.weekStats().count;

    m_model.openComposer();
    co_await m_run.pause(1);
    m_sheet = sheet();
    m_run.check(m_model.showingComposer() && m_sheet,
                QStringLiteral("composer sheet open (") +
                    (m_sheet ? sizeLabel(m_sheet->frameGeometry().size()) : QStringLiteral("no sheet")) +
                    QStringLiteral(")"));
    if (m_sheet) {
        const QSize first = m_sheet->size();
        m_run.check(m_sheet->minimumSize() != m_sheet->maximumSize(), QStringLiteral("sheet resizable"));
        m_sheet->resize(first + QSize(120, 60));
        co_await m_run.pause(0.4);
        const QSize grown = m_sheet ? m_sheet->size() : QSize();
        if (m_sheet) {
            m_sheet->resize(400, 300);
        }
        co_await m_run.pause(0.4);
        const QSize small = m_sheet ? m_sheet->size() : QSize();
        if (m_sheet) {
            m_sheet->resize(first);
        }
        co_await m_run.pause(0.3);
        m_run.check(grown == first + QSize(120, 60), QStringLiteral("sheet keeps a user size (") +
                                                         sizeLabel(first) + QStringLiteral(" -> ") +
                                                         sizeLabel(grown) + QStringLiteral(")"));
        m_run.check(small.width() >= 560 && small.height() >= 460,
                    QStringLiteral("sheet never smaller than 560x460 (asked 400x300, got ") +
                        sizeLabel(small) + QStringLiteral(")"));
        QWidget* focus = QApplication::focusWidget();
        const bool inside = focus && m_sheet && m_sheet->isAncestorOf(focus);
        const QString type =
            inside ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none");
        if (m_run.check(inside && isTextView(focus),
                        QStringLiteral("editor focused on open (first responder ") + type +
                            QStringLiteral(")"))) {
            m_textView = focus;
        }
    } else {
        m_run.check(false, QStringLiteral("editor focused on open (first responder none)"));
    }

    m_model.setComposerText(ComposerSelfTest::sampleParagraph());
    auto autosaved = m_run.waitUntil(
        [this] { return draftFileExists() && draftText() == ComposerSelfTest::sampleParagraph(); },
        draftLookInterval, draftWaitSeconds);
    co_await autosaved;
    if (m_sheet) {
        m_run.check(m_sheet->minimumSize() != m_sheet->maximumSize(),
                    QStringLiteral("sheet still resizable after typing"));
    }
    m_run.check(draftFileExists() && draftText() == ComposerSelfTest::sampleParagraph(),
                QStringLiteral("draft autosaved to ") + draftPath());
    const qsizetype words = WordCount::count(m_model.composerText());
    m_run.check(words == 60, QStringLiteral("word count ") + QString::number(words) + QStringLiteral(" ('") +
                                 AppModel::wordsText(words) + QStringLiteral("')"));

    co_await keyboard();
    co_await m_run.pause(0.8);

    const std::optional<QString> selected = m_model.selectedID();
    if (!selected || !m_model.entry(*selected)) {
        m_run.check(false, QStringLiteral("the new entry is selected"));
        m_run.finish();
        co_return;
    }
    const QString id = *selected;
    co_await waitForEntry(id, false);
    co_await m_run.pause(0.5);
    checkSavedEntry(id);

    m_model.requestRerun(id, RerunMode::transcribe);
    m_model.retranscribeInEntryLanguage(id);
    m_model.rerun(id, RerunMode::transcribe);
    co_await m_run.pause(0.3);
    const std::optional<Entry> after = m_model.entry(id);
    m_run.check(!m_model.pendingRerun() && after && after->pipeline.stage == PipelineStage::done,
                QStringLiteral("re-transcribe is a no-op for a typed entry"));

    co_await runnerCheck();
    co_await cancelling();
    co_await leftoverDraft();
    co_await legacyDraft();
    menu();
    co_await windowClosed();
    m_run.finish();
}

} // namespace

const QString& ComposerSelfTest::sampleParagraph()
{
    static const QString text = QStringLiteral(
        "Morning walk along the river before breakfast. Fog hung over the water and herons stood like silver "
        "statues. I thought about the letter I still owe my sister, and how quietly the city wakes. Coffee "
        "from "
        "the kiosk tasted burnt but so warm. I want to keep these slow, unhurried mornings, and today I "
        "really "
        "kept one for once, finally.");
    return text;
}

QCoro::Task<> ComposerSelfTest::run(AppModel& model)
{
    return run(model, Options{});
}

QCoro::Task<> ComposerSelfTest::run(AppModel& model, Options options)
{
    WriteRun scenario(model, std::move(options));
    co_await scenario.run();
}

} // namespace jg
