/*
 * Lays out an entry's header in three rows (day, mood and status; title; meta line, language and
 * version switch) and fills them from the entry list, the page state and the settings. Change
 * signals from these sources are connected to scheduleRefresh, and a zero-interval timer runs
 * refresh, which reads everything afresh instead of applying single changes. Refresh first brings
 * the page's text cache up to date, then sets the top row, the title and the meta row. User input
 * goes the other way, through callbacks bound to the entry's ID or into the page state.
 */
#include "JournalGlimm/EntryPage/EntryHeaderView.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/EntryMetaLine.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/LanguageMenuButton.h"
#include "JournalGlimm/EntryPage/Shimmer.h"
#include "JournalGlimm/EntryPage/TitleField.h"
#include "JournalGlimm/EntryPage/VersionSwitch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/BodyFontSize.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/DayHeader.h"
#include "JournalGlimm/Style/MoodChip.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace jg {

namespace {

// The mood chip as a button that shows the entries with that mood.
class MoodButton final : public QAbstractButton {
public:
    explicit MoodButton(QWidget* parent) : QAbstractButton(parent), m_chip(new MoodChip(QString(), this))
    {
        // The chip covers the button, so it has to let mouse events through for the button to be
        // clicked.
        m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QString hint = L10n::string(QStringLiteral("Show entries with this mood"));
        setToolTip(hint);
        setAccessibleDescription(hint);
    }

    void setMood(const QString& mood)
    {
        // Refresh passes the mood again on each pass where it shows; an unchanged one needs no new
        // layout.
        if (mood == m_chip->mood()) {
            return;
        }
        m_chip->setMood(mood);
        // No layout manages the chip, so it is sized by hand, and updateGeometry then tells the
        // row that the button's own hint changed.
        m_chip->resize(m_chip->sizeHint());
        setAccessibleName(m_chip->accessibleName());
        updateGeometry();
    }

    const QString& mood() const { return m_chip->mood(); }
    QSize sizeHint() const override { return m_chip->sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The chip child does the drawing; the override is needed because QAbstractButton leaves
    // paintEvent pure virtual.
    void paintEvent(QPaintEvent*) override {}

private:
    MoodChip* m_chip;
};

} // namespace

std::optional<EntryHeaderView::StatusChip> EntryHeaderView::statusChip(const Entry& entry, bool synced)
{
    // Asked before the stage, so a blocked entry reads "Waiting" and shows no spinner, whatever
    // stage it is in.
    if (entry.pipeline.planBlock()) {
        return StatusChip{L10n::string(QStringLiteral("Waiting")), ChipView::Tone::gray, false, std::nullopt};
    }
    switch (entry.pipeline.stage) {
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
        return StatusChip{
            EntryStatus::statusText(entry).value_or(L10n::string(QStringLiteral("Transcribing…"))),
            ChipView::Tone::violet, true, std::nullopt};
    case PipelineStage::refining:
        return StatusChip{L10n::string(QStringLiteral("Tidying…")), ChipView::Tone::violet, true,
                          std::nullopt};
    case PipelineStage::done:
        // A finished entry has a chip only when synced; otherwise the result is empty and refresh
        // hides the chip.
        if (synced) {
            return StatusChip{L10n::string(QStringLiteral("Synced")), ChipView::Tone::green, false,
                              QStringLiteral("checkmark")};
        }
        return std::nullopt;
    case PipelineStage::failed:
        return StatusChip{L10n::string(QStringLiteral("Failed")), ChipView::Tone::red, false, std::nullopt};
    }
    return std::nullopt;
}

QString EntryHeaderView::metaLine(const Entry& entry, qsizetype wordCount,
                                  const std::optional<EntryOrigin>& origin)
{
    return EntryMetaLine::text(entry, wordCount, origin);
}

// The initialisers copy callbacks out of `m_sources` and the ID out of `m_entryID`, so both must
// be declared before the widgets in the class, and `m_titleRow` before its layout. `state` and the
// objects `sources` refers to are not owned and must outlive the header.
EntryHeaderView::EntryHeaderView(EntryPageSources sources, QString entryID, EntryPageState& state, int margin,
                                 QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_entryID(std::move(entryID)), m_state(state),
      m_day(new DayHeader(QDateTime())), m_undoSlot(new QWidget), m_moodButton(new MoodButton(nullptr)),
      m_statusArea(new QWidget), m_statusChip(new ChipView(QString())), m_titleRow(new QWidget),
      m_titleLayout(new QHBoxLayout(m_titleRow)),
      m_titleField(new TitleField([updateTitle = m_sources.actions.updateTitle,
                                   id = m_entryID](const QString& title) { updateTitle(id, title); })),
      m_meta(new SidebarLabel(Palette::inkSoft(), Typography::meta(), Qt::ElideRight)),
      m_language(new LanguageMenuButton(
          {.setLanguage = [setLanguage = m_sources.actions.setLanguage, id = m_entryID](
                              const std::optional<QString>& language) { setLanguage(id, language); },
           .retranscribe =
               [retranscribe = m_sources.actions.retranscribeInEntryLanguage, id = m_entryID] {
                   retranscribe(id);
               }})),
      m_saved(new SidebarLabel(Palette::accentText(), Typography::meta())), m_versionSwitch(new VersionSwitch)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, 0, 0, 0);
    column->setSpacing(rowSpacing);

    auto* top = new QHBoxLayout;
    top->setSpacing(topRowSpacing);
    top->addWidget(m_day);
    // The fixed 8 is the least gap left between the day and the items at the end once the stretch
    // has shrunk to nothing.
    top->addSpacing(8);
    top->addStretch();
    auto* undoLayout = new QHBoxLayout(m_undoSlot);
    undoLayout->setContentsMargins(0, 0, 0, 0);
    // A hidden widget takes no room in the row.
    m_undoSlot->hide();
    top->addWidget(m_undoSlot);
    top->addWidget(m_moodButton);
    auto* statusLayout = new QHBoxLayout(m_statusArea);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the chip to the end of the area when the area is wider than the chip.
    statusLayout->addStretch();
    statusLayout->addWidget(m_statusChip);
    top->addWidget(m_statusArea);
    column->addLayout(top);

    m_titleLayout->setContentsMargins(0, titleTopPadding, 0, 0);
    m_titleLayout->setSpacing(0);
    m_titleLayout->addWidget(m_titleField);
    column->addWidget(m_titleRow);

    auto* meta = new QHBoxLayout;
    meta->setSpacing(metaSpacing);
    meta->addWidget(m_meta);
    auto* dot = new SidebarLabel(Palette::inkSoft(), Typography::meta());
    dot->setText(QStringLiteral("\u00B7"));
    meta->addWidget(dot);
    meta->addWidget(m_language);
    m_saved->setText(L10n::string(QStringLiteral("Saved")));
    meta->addWidget(m_saved);
    meta->addSpacing(8);
    meta->addStretch();
    meta->addWidget(m_versionSwitch);
    column->addLayout(meta);

    // The choice goes to the page state, not straight to the header; refreshMeta reads it back
    // from there and hands it to the switch.
    connect(m_versionSwitch, &VersionSwitch::chosen, &m_state, &EntryPageState::setShowOriginal);
    // The mood is read at the click, since refresh may have changed it since the connection was
    // made. The cast holds because the constructor always creates a MoodButton here.
    connect(m_moodButton, &QAbstractButton::clicked, this,
            [this] { m_sources.actions.filterByMood(static_cast<MoodButton*>(m_moodButton)->mood()); });

    // A single shot at interval 0 fires once control is back in the event loop, so several starts
    // before then lead to one refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &EntryHeaderView::refresh);
    connect(&m_sources.entries, &EntryList::entriesChanged, this, &EntryHeaderView::scheduleRefresh);
    connect(&m_sources.feedback, &EntryFeedback::savedFlashIDChanged, this,
            &EntryHeaderView::scheduleRefresh);
    connect(&m_sources.sidebar, &SidebarState::remoteFirstIDsChanged, this,
            &EntryHeaderView::scheduleRefresh);
    connect(&m_sources.sync, &SyncCoordinator::syncStateChanged, this, &EntryHeaderView::scheduleRefresh);
    m_sources.actions.followBodyFontSize(this, [this] { scheduleRefresh(); });
    connect(&m_sources.settings, &AppSettings::visibleCompanionChanged, this,
            &EntryHeaderView::scheduleRefresh);
    connect(&m_sources.settings, &AppSettings::decorationInEffectChanged, this,
            &EntryHeaderView::scheduleRefresh);
    connect(&state, &EntryPageState::changed, this, &EntryHeaderView::scheduleRefresh);
    // Without a system look there is nothing to follow; refreshTitle still reads the
    // reduced-motion setting on each pass.
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &EntryHeaderView::scheduleRefresh);
    }
    // Run directly, so the header has its contents before the event loop turns.
    refresh();
}

void EntryHeaderView::refresh()
{
    // This pass covers whatever a pending one would have done.
    m_refresh.stop();
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    // An entry no longer in the list leaves the header as it last was.
    if (!entry) {
        return;
    }
    // Must come before refreshMeta, which takes the word count and the comparison of tidied and
    // raw text from this cache.
    m_state.textCache().update(*entry);
    const bool processing = EntryStatus::isBusy(*entry);
    const double bodySize = EntryFonts::bodySize(BodyFontSize::stored());

    m_day->setDate(entry->createdAt);
    // The mood stays hidden while the entry is busy, even if it already has one.
    const bool showsMood = entry->mood && !entry->mood->isEmpty() && !processing;
    if (showsMood) {
        static_cast<MoodButton*>(m_moodButton)->setMood(*entry->mood);
    }
    m_moodButton->setVisible(showsMood);
    const std::optional<StatusChip> chip = statusChip(*entry, m_sources.actions.isSynced(*entry));
    if (chip) {
        m_statusChip->setText(chip->text);
        m_statusChip->setTone(chip->tone);
        m_statusChip->setSpinner(chip->spinner);
        m_statusChip->setSystemImage(chip->symbol);
    }
    m_statusChip->setVisible(chip.has_value());
    const bool mascotShows =
        (processing || m_state.celebrating()) && m_sources.settings.visibleCompanion().has_value();
    // The mascot's frame reaches into the end of this row: the chip stays
    // clear of it, whatever the mascot's drift while it writes.
    m_statusArea->layout()->setContentsMargins(0, 0, mascotShows ? mascotRoom : 0, 0);
    // The minimum width keeps the mascot's room even without a chip: for a celebrating entry with
    // a companion and no chip, the area is shown empty at this width.
    m_statusArea->setMinimumWidth(mascotShows ? mascotRoom : 0);
    m_statusArea->setVisible(chip.has_value() || mascotShows);

    refreshTitle(*entry, bodySize, processing);
    refreshMeta(*entry, processing);
}

void EntryHeaderView::commitTitle()
{
    // While the placeholder stands in for the field, the field still holds the inputs of an
    // earlier pass, which must not be committed. isVisible is also false once the page is hidden,
    // so a caller has to commit before hiding it.
    if (m_titleField->isVisible()) {
        m_titleField->commit();
    }
}

std::optional<QRectF> EntryHeaderView::finishStarRect() const
{
    if (!m_showsStar) {
        return std::nullopt;
    }
    // The field's geometry is relative to the title row; adding the row's position gives the
    // header's coordinates, in which paintEvent draws.
    const QRect field = m_titleField->geometry().translated(m_titleRow->pos());
    // QRect's center is a whole pixel, so 0.5 moves to that pixel's middle: a field at top 10 with
    // height 31 has center 25 and its true middle at 25.5.
    return QRectF(field.left() + starOffset, field.center().y() + 0.5 - starSide / 2, starSide, starSide);
}

void EntryHeaderView::paintEvent(QPaintEvent*)
{
    const std::optional<QRectF> star = finishStarRect();
    if (!star) {
        return;
    }
    // The header paints before its children, so the star shows where they leave it uncovered. The
    // colour is resolved at each paint and so follows a switch between light and dark.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(
        FourPointStar::path(*star),
        Palette::withOpacity(Palette::gold().resolve(StyleEnvironment::isDark(this)), starOpacity));
}

void EntryHeaderView::refreshTitle(const Entry& entry, double bodySize, bool processing)
{
    const QString trimmed = TextUnits::trimmedWhiteSpace(entry.title).toString();
    // A title of nothing but white space counts as blank. Once the entry is no longer busy, a
    // blank title shows the editable field instead.
    const bool writing = processing && trimmed.isEmpty();
    // Built when first needed and kept for reuse. The label gets its font at construction, so
    // another body size needs a new one; deleting the old one also takes it out of the layout.
    if (writing && (m_placeholder == nullptr || m_placeholderSize != bodySize)) {
        delete m_placeholder;
        auto* text =
            new SidebarLabel(Palette::inkSoft(), EntryFonts::titlePlaceholder(bodySize), Qt::ElideRight);
        const QString writingText = L10n::string(QStringLiteral("Writing your entry…"));
        text->setText(writingText);
        // shared_from_this requires the clock to be held by a shared_ptr already; otherwise it
        // throws.
        m_placeholder = new Shimmer(text, m_sources.clock.shared_from_this());
        m_placeholder->setAccessibleName(L10n::string(QStringLiteral("Title")) + QStringLiteral(": ") +
                                         writingText);
        m_placeholderSize = bodySize;
        m_titleLayout->addWidget(m_placeholder);
    }
    if (m_placeholder != nullptr) {
        m_placeholder->setPaused(StyleEnvironment::reducesMotion());
        m_placeholder->setVisible(writing);
    }
    if (!writing) {
        // The field gets the title untrimmed and this text as its placeholder: a blank title shows
        // the fallback made from the entry, any other its trimmed form.
        const QString placeholder =
            trimmed.isEmpty() ? EntryID::fallbackTitle(entry, L10n::localeId()) : trimmed;
        m_titleField->setInputs(entry.title, placeholder, EntryFonts::title(bodySize), processing);
    }
    m_titleField->setVisible(!writing);
    const DecorationLevel decoration = m_sources.settings.decorationInEffect();
    // The star marks a finished entry whose title field is shown, unless decoration is minimal.
    const bool star =
        !writing && entry.pipeline.stage == PipelineStage::done && decoration != DecorationLevel::minimal;
    // Repaints only when the star comes or goes; finishStarRect and paintEvent read the flag set
    // here.
    if (star != m_showsStar) {
        m_showsStar = star;
        update();
    }
}

void EntryHeaderView::refreshMeta(const Entry& entry, bool processing)
{
    // The origin comes from the entry's client together with whether its ID is among the sidebar's
    // remote-first ones.
    const std::optional<EntryOrigin> origin =
        EntryOrigins::resolve(entry.client, m_sources.sidebar.remoteFirstIDs().contains(entry.id));
    m_meta->setText(metaLine(entry, m_state.textCache().wordCount(), origin));
    m_language->setEntry(entry, processing, m_sources.actions.audioURL(entry).has_value());
    // Compared with this entry's ID, so a save of another entry does not show "Saved" here.
    m_saved->setVisible(m_sources.feedback.savedFlashID() == entry.id);
    // The switch appears only for a finished entry whose tidied text differs from the raw one;
    // with equal texts there is nothing to choose.
    const bool offersVersions =
        entry.pipeline.stage == PipelineStage::done && m_state.textCache().tidyDiffersFromRaw();
    // A hidden switch keeps its old inputs; they are set again before it is next shown.
    if (offersVersions) {
        m_versionSwitch->setInputs(entry.isTyped(), m_state.showOriginal());
    }
    m_versionSwitch->setVisible(offersVersions);
}

} // namespace jg
