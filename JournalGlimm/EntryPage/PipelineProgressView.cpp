/*
 * Stacks the steps, the words so far and a shimmering placeholder in one scrolling column, and
 * keeps them current through a single method, refresh. Entry changes, a changed processing start,
 * the body font size and the reduced-motion setting all lead there, and it reads everything anew
 * from the sources. For an entry it finds, it shows either the words or the placeholder, depending
 * on whether the cached text is empty.
 */
#include "JournalGlimm/EntryPage/PipelineProgressView.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/PipelineSteps.h"
#include "JournalGlimm/EntryPage/Shimmer.h"
#include "JournalGlimm/EntryPage/SpacedTextView.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Settings/BodyFontSize.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <QLabel>
#include <QVBoxLayout>

namespace jg {

namespace {

// The label is returned without a parent; the layout of the Shimmer that wraps it takes it over.
QLabel* placeholderText()
{
    auto* label = new QLabel(L10n::string(QStringLiteral("Your words will appear here in a moment.")));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The application palette's placeholder colour is the soft ink.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The initialisers after the first read m_sources, not the moved-from parameter, so m_sources must
// stay declared ahead of m_steps. The clock must already be owned by a shared_ptr for
// shared_from_this to work.
PipelineProgressView::PipelineProgressView(EntryPageSources sources, QString entryID, EntryPageState& state,
                                           QWidget* parent)
    : QScrollArea(parent), m_sources(std::move(sources)), m_entryID(std::move(entryID)), m_state(state),
      m_steps(new PipelineSteps(m_sources.clock.shared_from_this())), m_text(new SpacedTextView),
      m_placeholderText(placeholderText())
{
    m_placeholder = new Shimmer(m_placeholderText, m_sources.clock.shared_from_this());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);
    column->addWidget(m_steps, 0, Qt::AlignLeft);
    column->addWidget(m_text);
    column->addWidget(m_placeholder);
    column->addStretch();
    ClearScrollArea::setUp(*this, content);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(&m_sources.entries, &EntryList::entriesChanged, this, &PipelineProgressView::refresh);
    connect(&m_sources.feedback, &EntryFeedback::processingStartedAtChanged, this,
            &PipelineProgressView::refresh);
    m_sources.actions.followBodyFontSize(this, [this] { refresh(); });
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &PipelineProgressView::refresh);
    }
    refresh();
}

void PipelineProgressView::refresh()
{
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    // An entry that is no longer in the list leaves the view as it last was.
    if (!entry) {
        return;
    }
    const QDateTime since =
        m_sources.feedback.processingStartedAt().value(entry->id, entry->pipeline.updatedAt);
    m_steps->setInputs(entry->pipeline.stage, since, entry->isTyped());

    m_state.textCache().update(*entry);
    const QString& text = m_state.textCache().text();
    const double size = EntryFonts::bodySize(BodyFontSize::stored());
    QFont font = EntryFonts::body(size);
    // This runs on every change of the entries, so a font is set only when it differs, which
    // spares needless layout work.
    if (m_text->font() != font) {
        m_text->setFont(font);
    }
    // Only the placeholder is italic: the upright font has already gone to the text view above.
    font.setItalic(true);
    if (m_placeholderText->font() != font) {
        m_placeholderText->setFont(font);
    }
    m_text->setShownText(text);
    m_text->setVisible(!text.isEmpty());
    m_placeholder->setPaused(StyleEnvironment::reducesMotion());
    m_placeholder->setVisible(text.isEmpty());
}

QString PipelineProgressView::shownText() const
{
    // Asks whether the text view itself is hidden within the content widget. Plain isVisible would
    // also be false while the whole page is off screen.
    return m_text->isVisibleTo(widget()) ? m_text->shownText() : QString();
}

} // namespace jg
