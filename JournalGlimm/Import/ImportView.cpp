/*
 * Draws the import sheet from the controller's current phase and passes the user's choices back to
 * the controller. Signals from the controller and the model start a zero-length timer, and its
 * refresh rebuilds the header, the card's content and the footer, then fits the window to them.
 * The view keeps no import state of its own: each rebuild reads the phase, the source name, the
 * tidy choice, the key and the store afresh. Clicks and keys both end in the footer buttons, whose
 * queued actions call the controller. Hiding the sheet tells the controller that it closed, except
 * while the app is locked.
 */
#include "JournalGlimm/Import/ImportView.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/ProminentTint.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Background and border are painted with this one look, so their corners stay in line.
constexpr PaperCard::Look cardLook{ImportView::cardRadius, true, PaperElevation::page};
constexpr int buttonHeight = 32;
// QProgressBar counts in whole numbers, so a fraction is shown in thousandths.
constexpr int progressSteps = 1000;

QString text(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

QFont headlineFont()
{
    return Typography::systemFont(17, QFont::DemiBold, Typography::Design::serif);
}

// Plain text is forced because file names and messages from an export pass through here, and
// markup in them must appear as typed. The object name identifies the part within the sheet. The
// label has no parent until it is added to a layout that belongs to a widget.
TokenLabel* label(const QString& shown, const DynamicColor& color, const QFont& font, const char* name,
                  bool wraps = false)
{
    auto* made = new TokenLabel(color, font);
    made->setText(shown);
    made->setObjectName(QLatin1String(name));
    made->setWordWrap(wraps);
    made->setTextFormat(Qt::PlainText);
    return made;
}

// The layout comes back without an owner; the caller must set it on a widget or add it to another
// layout.
QVBoxLayout* column(int spacing)
{
    auto* made = new QVBoxLayout;
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(spacing);
    return made;
}

// A symbol drawn in the colour of the text beside it.
class SymbolView final : public QWidget {
public:
    // Only a reference to the colour is kept, so the colour must outlive the view. The symbol's
    // name is also stored as a property, readable from outside the class.
    SymbolView(QString symbol, const DynamicColor& color, int side)
        : m_symbol(std::move(symbol)), m_color(color)
    {
        setObjectName(QStringLiteral("symbol"));
        setProperty("symbol", m_symbol);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so a repaint after a change between light and dark
        // picks up the right one.
        Symbols::paint(painter, rect(), m_symbol, m_color.resolve(StyleEnvironment::isDark(this)));
    }

private:
    QString m_symbol;
    const DynamicColor& m_color;
};

// A symbol and a label in one row, as the failed heading and the summary's
// status show them.
QWidget* symbolLabel(const QString& symbol, TokenLabel* shown, const DynamicColor& color)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol's side is the height of the label's font, which keeps it as tall as one line of
    // the text beside it. The label takes the remaining width.
    layout->addWidget(new SymbolView(symbol, color, QFontMetrics(shown->font()).height()));
    layout->addWidget(shown, 1);
    return row;
}

// The counts of a plan or a summary: an optional status line, the headline
// and the detail line, read by accessibility as one element.
void countsBlock(QVBoxLayout* column, QWidget* status, const QString& statusText, const QString& headline,
                 const QString& detail)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("counts"));
    // The parameter named column hides the helper, hence the qualified call; the same holds in the
    // methods below that write ::jg::column.
    auto* blockColumn = ::jg::column(4);
    block->setLayout(blockColumn);
    // A plan has no status and passes null, together with an empty statusText.
    if (status) {
        blockColumn->addWidget(status);
    }
    blockColumn->addWidget(label(headline, Palette::ink(), headlineFont(), "headline", true));
    blockColumn->addWidget(label(detail, Palette::inkSoft(), Typography::meta(), "detail", true));
    QStringList spoken{headline, detail};
    if (!statusText.isEmpty()) {
        spoken.prepend(statusText);
    }
    // The name is put together from the strings, since the status arrives as a finished widget. A
    // finished run reads as "Import finished", "Added 3 entries: 2 written, 1 voice" and "2
    // photos", one per line.
    block->setAccessibleName(spoken.join(u'\n'));
    column->addWidget(block);
}

} // namespace

// One button of the footer: its title, whether it is enabled, what it does,
// which key stands for it and whether it carries the tint.
struct ImportView::Button {
    QString title;
    bool enabled = true;
    // An empty action leaves the button unconnected in fillFooter().
    std::function<void()> action;
    // The key is carried over to the button as a property, which keyPressEvent() looks for; none
    // gives an empty string and matches no key.
    enum class Key { none, escape, enter } key = Key::none;
    bool tinted = false;
    QString tooltip;
};

// Model and controller are held by reference, so both must outlive the view.
ImportView::ImportView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_controller(model.importer())
{
    setObjectName(QStringLiteral("ImportView"));
    setFixedWidth(sheetWidth);
    setMinimumHeight(sheetMinimumHeight);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->setSpacing(spacing);
    m_header = new QWidget;
    // The card is painted here, behind its widget: its shadow then falls
    // into the sheet's insets and the card itself lines up with the header.
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_footer = new QWidget;
    layout->addWidget(m_header);
    layout->addWidget(m_card);
    layout->addWidget(m_footer);
    layout->addStretch(1);

    // With a single shot of zero length, several signals sent in one turn of the event loop lead
    // to one rebuild. The delay also matters for the tidy box: its own toggled signal ends in
    // tidyChanged, and an immediate rebuild would delete the box while it is still emitting.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ImportView::refresh);
    // The loop works because these signals share one signature and so one pointer type; a signal
    // with arguments needs its own connect.
    for (auto signal : {&ImportController::phaseChanged, &ImportController::kindChanged,
                        &ImportController::sourceNameChanged, &ImportController::tidyChanged}) {
        connect(&m_controller, signal, this, &ImportView::scheduleRefresh);
    }
    // The key decides the tidy box and the wording of the tidy note, and the store decides whether
    // Import is enabled.
    for (auto signal : {&AppModel::hasDeepSeekKeyChanged, &AppModel::storeChanged}) {
        connect(&m_model, signal, this, &ImportView::scheduleRefresh);
    }
    // The first build is made at once, so the sheet has its content and height before it is shown.
    refresh();
}

void ImportView::scheduleRefresh()
{
    // Starting a timer that already runs only restarts it, so repeated calls do not pile up.
    m_refresh.start();
}

// The parts are made anew: a phase changes the card and the buttons whole,
// and the tidy toggle writes the controller, whose signal lands here later.
void ImportView::refresh()
{
    // A rebuild still pending would show the same state again, so it is dropped.
    m_refresh.stop();
    fillHeader();
    fillContent();
    fillFooter();
    // A layout shows new children only in a later pass of the event loop;
    // shown now, they count in the size the sheet takes below.
    for (QWidget* part : {m_header, m_card, m_content, m_footer}) {
        part->show();
        for (QWidget* child : part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->show();
        }
        part->updateGeometry();
    }
    // Wrapped lines make the height depend on the fixed width: the sheet
    // is at least as high as its content at that width.
    for (QLayout* nested : findChildren<QLayout*>()) {
        nested->invalidate();
    }
    layout()->invalidate();
    // The height for the fixed width covers wrapped lines and the plain size hint covers the rest;
    // the larger one wins, and sheetMinimumHeight remains the floor.
    const int needed =
        std::max(layout()->totalSizeHint().height(), layout()->totalHeightForWidth(sheetWidth));
    setMinimumHeight(std::max(sheetMinimumHeight, needed));
    // adjustSize() lets the surrounding window follow the new content, in both directions. A view
    // that is its own window is left at its size.
    if (window() != this) {
        window()->adjustSize();
    }
}

// The sheet asks this through the callback set in showEvent(). It answers no while an export is
// being read or imported, and yes in the other phases, Idle included.
bool ImportView::mayDismiss() const
{
    const ImportController::Phase& phase = m_controller.phase();
    return !std::holds_alternative<ImportController::Reading>(phase) &&
           !std::holds_alternative<ImportController::Importing>(phase);
}

// The buttons are looked up on each call and must not be kept by callers, because every refresh
// deletes them and makes new ones.
QList<QPushButton*> ImportView::buttons() const
{
    return m_footer->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

// MARK: - Header

void ImportView::fillHeader()
{
    // A widget does not accept a second layout, so the old one goes first. Deleting a layout
    // leaves its widgets alive as children of the header, which is why they are deleted
    // separately.
    delete m_header->layout();
    qDeleteAll(m_header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* layout = column(4);
    m_header->setLayout(layout);
    TokenLabel* title = label(
        m_controller.kind() == ImportFormat::appleJournal ? text("Import from Apple Journal")
                                                          : text("Import from Day One"),
        Palette::ink(), Typography::systemFont(22, QFont::DemiBold, Typography::Design::serif), "title");
    title->setAccessibleDescription(QStringLiteral("heading"));
    layout->addWidget(title);
    // Without a chosen export there is no name, and the subtitle is left out rather than shown as
    // an empty line.
    if (!m_controller.sourceName().isEmpty()) {
        auto* subtitle = new MiddleElidedLabel;
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setFont(Typography::meta());
        subtitle->setFullText(m_controller.sourceName());
        layout->addWidget(subtitle);
    }
}

// MARK: - Card

void ImportView::fillContent()
{
    // Deleting the widget takes its children with it and removes it from the card's layout. The
    // card itself stays, since paintEvent() uses its geometry.
    delete m_content;
    // The new widget must be in m_content before the visit below, because some branches set its
    // minimum height.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = column(8);
    m_content->setLayout(layout);
    // The branch is chosen at compile time for each phase type. Idle and Reading share the last
    // one, so the spinner is also what the sheet shows before a read has begun. A phase type added
    // later would land there too.
    std::visit(
        [this, layout](const auto& phase) {
            using Phase = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<Phase, ImportController::Failed>) {
                failedContent(layout, phase.message);
            } else if constexpr (std::is_same_v<Phase, ImportController::Ready>) {
                layout->setSpacing(12);
                planContent(layout, phase.plan);
            } else if constexpr (std::is_same_v<Phase, ImportController::Importing>) {
                // The same minimum height as in readingContent() keeps these two short contents
                // from collapsing the card.
                m_content->setMinimumHeight(90);
                progressContent(layout, phase.progress);
            } else if constexpr (std::is_same_v<Phase, ImportController::Finished>) {
                layout->setSpacing(12);
                summaryContent(layout, phase.report);
            } else {
                readingContent(layout);
            }
        },
        m_controller.phase());
    m_card->layout()->addWidget(m_content);
}

void ImportView::readingContent(QVBoxLayout* column)
{
    m_content->setMinimumHeight(90);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Stretches on both sides, and above and below the row, centre the spinner and its text in the
    // card.
    row->addStretch();
    auto* spinner = new SpinnerView;
    spinner->setObjectName(QStringLiteral("spinner"));
    row->addWidget(spinner);
    row->addWidget(
        label(text("Reading the export\u2026"), Palette::inkSoft(), Typography::meta(), "reading"));
    row->addStretch();
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
}

void ImportView::failedContent(QVBoxLayout* column, const QString& message)
{
    TokenLabel* heading =
        label(text("This export could not be imported"), Palette::ink(),
              Typography::systemFont(16, QFont::DemiBold, Typography::Design::serif), "failedHeading");
    column->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), heading, Palette::ink()));
    // The message is already a full sentence for the user and is shown unchanged, wrapped to the
    // card's width.
    column->addWidget(label(message, Palette::recordText(), Typography::meta(), "failedMessage", true));
    column->addStretch();
}

void ImportView::planContent(QVBoxLayout* column, const ImportPlan& plan)
{
    QString headline;
    // No new entries can mean two things. With nothing already imported the export is empty for
    // this purpose; with 5 already imported the headline says that everything is in the journal.
    if (plan.entries == 0) {
        headline = plan.alreadyImported == 0 ? text("There is nothing to import in this export.")
                                             : text("Everything in this export is already in your journal.");
    } else {
        headline = ImportController::countsLine(plan.entries, plan.textEntries, plan.voiceEntries);
    }
    // The failed count is passed as 0, which drops that piece from the detail line: nothing has
    // been written at this stage.
    countsBlock(column, nullptr, QString(), headline,
                ImportController::detailLine(plan.photos, plan.alreadyImported, 0));

    // What the run does with recordings that bring no transcript: those
    // with nothing written beside them are transcribed later, the others
    // keep the written text as their entry's.
    const qint64 toTranscribe = plan.voiceEntriesToTranscribe;
    // What remains after the recordings with a transcript and those to be transcribed. Of 5 voice
    // entries with 2 transcribed and 1 to transcribe, 2 keep their written text.
    const qint64 keptAsWritten = plan.voiceEntries - plan.transcribedVoiceEntries - toTranscribe;
    if (toTranscribe >= 1) {
        const QString note =
            toTranscribe == 1
                ? text("1 recording has no text yet; it is transcribed later.")
                : L10n::format(QStringLiteral("%d recordings have no text yet; they are transcribed later."),
                               toTranscribe);
        column->addWidget(label(note, Palette::inkSoft(), Typography::small(), "transcriptionNote", true));
    }
    if (keptAsWritten >= 1) {
        const QString note =
            keptAsWritten == 1
                ? text("1 recording has no transcript; its entry keeps the text written with it.")
                : L10n::format(
                      QStringLiteral("%d recordings have no transcript; their entries keep the text written "
                                     "with them."),
                      keptAsWritten);
        column->addWidget(label(note, Palette::inkSoft(), Typography::small(), "writtenVoiceNote", true));
    }
    // With nothing to import there is nothing to tidy, so the choice is not offered.
    if (plan.entries > 0) {
        tidyToggle(column);
    }
    if (!plan.problems.isEmpty()) {
        problemList(column, plan.problems);
    }
}

void ImportView::tidyToggle(QVBoxLayout* column)
{
    const bool hasKey = m_model.hasDeepSeekKey();
    auto* block = ::jg::column(3);
    auto* toggle = new QCheckBox(text("Tidy imported entries with AI"));
    toggle->setObjectName(QStringLiteral("tidyToggle"));
    toggle->setFont(Typography::systemFont(12.5));
    // The text colour goes through the palette, resolved for the current appearance, and is softer
    // when no key is set.
    QPalette colours = toggle->palette();
    colours.setColor(QPalette::WindowText,
                     (hasKey ? Palette::ink() : Palette::inkSoft()).resolve(StyleEnvironment::isDark(this)));
    toggle->setPalette(colours);
    // Without a key the box shows off and cannot change; the choice itself
    // waits in the controller for the key to come back.
    toggle->setChecked(hasKey && m_controller.tidy());
    toggle->setEnabled(hasKey);
    toggle->setToolTip(
        text("DeepSeek fixes spelling and paragraphs and writes titles, summaries and tags. Off: "
             "entries are kept exactly as written."));
    ImportController* controller = &m_controller;
    // Connected only after setChecked() above. Made earlier, this connection would react to the
    // initial state too, and the box would write to the controller without the user having touched
    // it. The lambda captures the controller and not the view, and the connection ends when the
    // box is deleted on the next rebuild.
    connect(toggle, &QCheckBox::toggled, controller, [controller](bool on) { controller->setTidy(on); });
    block->addWidget(toggle);
    TokenLabel* caption = label(
        hasKey ? text("Off: entries are kept exactly as written. On: DeepSeek tidies them after the import.")
               : text("Add a DeepSeek key in Settings to tidy imported entries."),
        Palette::inkSoft(), Typography::small(), "tidyCaption", true);
    caption->setContentsMargins(20, 0, 0, 0);
    block->addWidget(caption);
    column->addLayout(block);
}

void ImportView::progressContent(QVBoxLayout* column, const ImportProgress& progress)
{
    // The item being created is counted, but never beyond the total.
    const qint64 shown = std::min(progress.completed + 1, progress.total);
    // With 4 of 10 completed the title reads "Importing 5 of 10"; with all 10 completed the limit
    // keeps it at 10 instead of 11.
    column->addWidget(label(L10n::format(QStringLiteral("Importing %d of %d\u2026"), shown, progress.total),
                            Palette::ink(), headlineFont(), "progressTitle"));
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setRange(0, progressSteps);
    bar->setTextVisible(false);
    // The fraction is scaled to the bar's range and rounded to the nearest step, so 0.25 becomes
    // 250 of 1000.
    bar->setValue(int(std::lround(progress.fraction() * progressSteps)));
    bar->setAccessibleName(text("Import progress"));
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Highlight, Palette::controlTint().resolve(StyleEnvironment::isDark(this)));
    bar->setPalette(colours);
    column->addWidget(bar);
    column->addWidget(label(L10n::format(QStringLiteral("%d added \u00B7 %d already imported"),
                                         progress.created, progress.skipped),
                            Palette::inkSoft(), Typography::meta(), "progressCounts"));
    column->addStretch();
}

void ImportView::summaryContent(QVBoxLayout* column, const ImportReport& report)
{
    const QString statusText = report.cancelled ? text("Import stopped") : text("Import finished");
    TokenLabel* status = label(statusText, Palette::accentText(), Typography::caps(), "status");
    // The headline depends on what was created and not on how the run ended: a stopped run that
    // added entries still lists them, under the status "Import stopped".
    const QString headline =
        report.created() != 0 ? L10n::format(QStringLiteral("Added %@"),
                                             ImportController::countsLine(
                                                 report.created(), report.textEntries, report.voiceEntries))
                              : text("No new entries were added.");
    countsBlock(
        column,
        symbolLabel(report.cancelled ? QStringLiteral("pause.circle") : QStringLiteral("checkmark.circle"),
                    status, Palette::accentText()),
        statusText, headline,
        ImportController::detailLine(report.photos, report.alreadyImported, report.failed));

    // The note follows the key as it is now, not as it was when the run began. Adding or removing
    // the key while the summary is open triggers a refresh, and the sentence changes with it.
    if (const qsizetype queued = report.tidyQueued.size(); queued > 0) {
        QString note;
        if (m_model.hasDeepSeekKey()) {
            note = queued == 1 ? text("1 entry is being tidied with AI.")
                               : L10n::format(QStringLiteral("%d entries are being tidied with AI."), queued);
        } else {
            note = queued == 1
                       ? text("1 entry waits to be tidied until a DeepSeek key is added.")
                       : L10n::format(
                             QStringLiteral("%d entries wait to be tidied until a DeepSeek key is added."),
                             queued);
        }
        column->addWidget(label(note, Palette::inkSoft(), Typography::small(), "tidyNote", true));
    }
    // Counts the entries the report lists as awaiting transcription, independent of the tidy note
    // above; both notes can appear together.
    if (const qsizetype waiting = report.awaitingTranscription.size(); waiting > 0) {
        const QString note =
            waiting == 1 ? text("1 recording will be transcribed later.")
                         : L10n::format(QStringLiteral("%d recordings will be transcribed later."), waiting);
        column->addWidget(label(note, Palette::inkSoft(), Typography::small(), "transcriptionNote", true));
    }
    if (!report.problems.isEmpty()) {
        problemList(column, report.problems);
    }
}

void ImportView::problemList(QVBoxLayout* column, const QList<ImportProblem>& problems)
{
    auto* block = ::jg::column(4);
    block->setContentsMargins(0, 2, 0, 0);
    // The heading counts all problems, including those that the list below cuts off.
    const qsizetype count = problems.size();
    block->addWidget(label(count == 1 ? text("1 thing did not come across")
                                      : L10n::format(QStringLiteral("%d things did not come across"), count),
                           Palette::inkSoft(), Typography::caps(), "problemHeading"));
    // At most listedProblems rows are built, which bounds the sheet's height for an export with
    // very many problems. The rest appear only as a number.
    for (qsizetype index = 0; index < std::min<qsizetype>(count, listedProblems); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // The bullet is aligned to the top so that it stays beside the first line when the
        // problem's text wraps.
        row->addWidget(label(QStringLiteral("\u2022"), Palette::inkSoft(), Typography::small(), "bullet"), 0,
                       Qt::AlignTop);
        row->addWidget(label(ImportController::describe(problems[index]), Palette::ink(), Typography::small(),
                             "problem", true),
                       1, Qt::AlignTop);
        block->addLayout(row);
    }
    // With exactly listedProblems problems all are shown and this line is absent, so it never says
    // "and 0 more".
    if (count > listedProblems) {
        block->addWidget(label(L10n::format(QStringLiteral("and %d more"), count - listedProblems),
                               Palette::inkSoft(), Typography::small(), "moreProblems"));
    }
    column->addLayout(block);
}

// MARK: - Footer

QList<ImportView::Button> ImportView::footerButtons() const
{
    using Key = Button::Key;
    // The actions capture the controller instead of the view, so they stay valid when copied out
    // of this method.
    ImportController* controller = &m_controller;
    // This only asks for the sheet to go away. Releasing the export and returning to idle follow
    // from hideEvent(), which calls sheetClosed().
    const auto hide = [controller] {
        controller->setPresented(false);
    };
    // One action serves both Cancel and Stop, because the controller tells by its state whether to
    // stop a run or hide the sheet.
    const auto cancel = [controller] {
        controller->cancel();
    };
    const ImportController::Phase& phase = m_controller.phase();
    if (const auto* ready = std::get_if<ImportController::Ready>(&phase)) {
        // Import needs at least one new entry and an open store; otherwise the button is shown
        // disabled and Return does nothing.
        return {{text("Cancel"), true, cancel, Key::escape},
                {text("Import"), ready->plan.entries > 0 && m_model.store() != nullptr,
                 [controller] { controller->startImport(); }, Key::enter, true}};
    }
    if (std::holds_alternative<ImportController::Importing>(phase)) {
        // During a run there is no button for Return, so only Escape acts. Stopping does not undo
        // entries already created.
        return {{text("Stop"), true, cancel, Key::escape, false,
                 text("Stop importing; the entries added so far stay.")}};
    }
    if (const auto* finished = std::get_if<ImportController::Finished>(&phase)) {
        // Show in Sidebar needs an entry to select, so it is disabled when the report has no
        // newest id.
        return {{text("Done"), true, hide, Key::escape},
                {text("Show in Sidebar"), finished->report.newestID.has_value(),
                 [controller] { controller->showInSidebar(); }, Key::enter, true}};
    }
    if (std::holds_alternative<ImportController::Failed>(phase)) {
        return {{text("Close"), true, hide, Key::escape},
                {text("Choose Another File\u2026"), true, [controller] { controller->chooseAgain(); },
                 Key::enter, true}};
    }
    // Left over are Idle and Reading. Both buttons are disabled, so neither Escape nor Return
    // acts, which agrees with mayDismiss() refusing during a read. The buttons keep their places
    // so the footer does not jump when the plan arrives.
    return {{text("Cancel"), false, cancel, Key::escape}, {text("Import"), false, {}, Key::none}};
}

void ImportView::fillFooter()
{
    // Cleared as in fillHeader(): first the layout, then the buttons it leaves behind.
    delete m_footer->layout();
    qDeleteAll(m_footer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addStretch();
    const bool dark = StyleEnvironment::isDark(this);
    for (const Button& shown : footerButtons()) {
        auto* button = new QPushButton(shown.title, m_footer);
        button->setMinimumHeight(buttonHeight);
        button->setEnabled(shown.enabled);
        // Auto-default is off because in a dialog a focused button would otherwise take over as
        // the default one. The default stays with the button marked for Return.
        button->setAutoDefault(false);
        button->setDefault(shown.key == Button::Key::enter);
        // keyPressEvent() compares against these exact strings, so both places must change
        // together. The numeric pad's Enter key is also looked up as "return".
        button->setProperty("key", shown.key == Button::Key::escape  ? QStringLiteral("escape")
                                   : shown.key == Button::Key::enter ? QStringLiteral("return")
                                                                     : QString());
        button->setToolTip(shown.tooltip);
        if (shown.tinted) {
            ProminentTint::apply(*button, dark);
        }
        // The reading phase's Import has no action, and connecting an empty function would throw
        // when called.
        if (shown.action) {
            // Queued: the action may close the sheet, which removes this button.
            connect(button, &QPushButton::clicked, this, shown.action, Qt::QueuedConnection);
        }
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
}

// MARK: - Events

void ImportView::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The order counts: the paper first, then the card with its shadow, then the border on top.
    // The child widgets draw over all of it afterwards.
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    // The card widget is a direct child, so its geometry is already in this view's coordinates.
    const QRectF card = m_card->geometry();
    PaperCard::paintBackground(painter, card, cardLook, dark);
    PaperCard::paintBorder(painter, card, cardLook, dark);
}

// Escape stands for the first button and Return for the tinted one, each
// only while that button is enabled; neither reaches the sheet, which would
// otherwise end on Escape.
void ImportView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QString wanted;
    if (key == Qt::Key_Escape) {
        wanted = QStringLiteral("escape");
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        wanted = QStringLiteral("return");
    } else {
        // Other keys keep the default handling and may travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before a button is looked for, so the key is also consumed when its button is
    // missing or disabled, as with Escape during a read.
    event->accept();
    for (QPushButton* button : buttons()) {
        if (button->property("key").toString() == wanted && button->isEnabled()) {
            // A click by key takes the same queued path as a click by mouse, so the action runs
            // after this handler has returned.
            button->click();
            return;
        }
    }
}

void ImportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done on showing, when the view sits in its window. In a window of another type, such as a
    // plain one, the cast gives null and the callback is skipped.
    if (auto* sheet = qobject_cast<FeatureSheet*>(window())) {
        // The sheet keeps the callback and may outlive this view. The guarded pointer then reads
        // as null, and the sheet may be dismissed.
        const QPointer<ImportView> self(this);
        sheet->setMayDismiss([self] { return !self || self->mayDismiss(); });
    }
    // Key presses go to the widget with the focus, so the view takes it for Escape and Return to
    // work straight away.
    setFocus(Qt::OtherFocusReason);
}

void ImportView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The app lock hides the sheet until the unlock brings it back as it
    // was: the plan the user was looking at stays.
    if (m_model.appLock().isLocked()) {
        return;
    }
    // Any hide while unlocked counts as closing. The controller decides what that ends: a read or
    // a run goes on, and other phases give up the export and return to idle.
    m_controller.sheetClosed();
}

} // namespace jg
