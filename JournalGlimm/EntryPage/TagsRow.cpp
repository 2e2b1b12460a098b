/*
 * Keeps a line of tag capsules with a button or a field for a new tag, and below it a line of
 * suggestions. Nothing here edits the tags directly: user input calls m_sources.actions, and
 * refresh() rebuilds the row from the stored entry. The refresh timer, the field's text and the
 * opening and closing of the field all lead to refresh(). m_adding says whether the field is open,
 * and refresh() turns it into what is visible. Closing the field can raise signals that come back
 * into this class, so the order of steps there matters.
 */
#include "JournalGlimm/EntryPage/TagsRow.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/EntryPage/NewTagField.h"
#include "JournalGlimm/EntryPage/TagCapsule.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace jg {

namespace {

QString addTagText()
{
    return L10n::string(QStringLiteral("Add tag"));
}

// Spaces and tabs, but not line breaks.
bool isSpaceNotBreak(QChar character)
{
    switch (character.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return false;
    default:
        return character.isSpace();
    }
}

QString query(const QString& fieldText)
{
    // Only the view shrinks; a string is made once at the end. Outer spaces go first, then the
    // hashes, so "  #Work " becomes "work" and "##" becomes empty.
    QStringView text(fieldText);
    while (!text.isEmpty() && isSpaceNotBreak(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isSpaceNotBreak(text.back())) {
        text.chop(1);
    }
    while (text.startsWith(u'#')) {
        text = text.sliced(1);
    }
    while (text.endsWith(u'#')) {
        text.chop(1);
    }
    return text.toString().toLower();
}

// The dashed capsule with a plus that opens the new-tag field.
class AddTagButton final : public QAbstractButton {
public:
    static constexpr double sidePadding = 10;
    static constexpr double symbolSide = 10;
    static constexpr double outlineOpacity = 0.55;

    explicit AddTagButton(QWidget* parent) : QAbstractButton(parent)
    {
        setToolTip(addTagText());
        setAccessibleName(addTagText());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override { return {int(2 * sidePadding + symbolSide), int(TagCapsule::height)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        QPen dashes(Palette::withOpacity(Palette::accent().resolve(dark), outlineOpacity), 1);
        // Counted in pen widths: with a pen of 1 that is 3 drawn and 2 left out.
        dashes.setDashPattern({3, 2});
        painter.setPen(dashes);
        painter.setBrush(Qt::NoBrush);
        // Stroked inside the edge.
        painter.drawPath(ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        const QRectF symbol(QPointF(sidePadding, (height() - symbolSide) / 2),
                            QSizeF(symbolSide, symbolSide));
        Symbols::paint(painter, symbol, QStringLiteral("plus"), Palette::accentText().resolve(dark));
    }
};

// One suggested tag: "#tag" in a thin accent capsule.
class SuggestionButton final : public QAbstractButton {
public:
    static constexpr double sidePadding = 8;
    static constexpr double height = 20;
    static constexpr double outlineOpacity = 0.35;

    SuggestionButton(const QString& tag, QWidget* parent) : QAbstractButton(parent)
    {
        // Set before the fixed size below, as sizeHint() measures this text.
        setText(u'#' + tag);
        setAccessibleName(addTagText() + u' ' + tag);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the focus from the field, which would add
        // its text as a tag before the suggestion.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const double textWidth = QFontMetricsF(Typography::small()).horizontalAdvance(text());
        return {int(std::ceil(2 * sidePadding + textWidth)), int(height)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        painter.fillPath(ContinuousCorners::capsuleBorder(QRectF(rect()), 1),
                         Palette::withOpacity(Palette::accent().resolve(dark), outlineOpacity));
        painter.setFont(Typography::small());
        painter.setPen(Palette::accentText().resolve(dark));
        painter.drawText(QRectF(rect()).adjusted(sidePadding, 0, -sidePadding, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

QStringList TagsRow::suggestions(const QStringList& allTags, const QStringList& entryTags,
                                 const QString& fieldText)
{
    // With all tags work, homework, world and walk, walk already on the entry and "#Wo" typed,
    // `wanted` is "wo", the candidates are work, homework and world, and the result is work,
    // world, homework.
    const QString wanted = query(fieldText);
    QStringList candidates;
    for (const QString& tag : allTags) {
        // A tag typed in full needs no suggestion. Tags are compared as stored, against the
        // field's text in lower case.
        if (!entryTags.contains(tag) && tag != wanted) {
            candidates.append(tag);
        }
    }
    if (wanted.isEmpty()) {
        return candidates.mid(0, suggestionLimit);
    }
    QStringList beginning;
    QStringList containing;
    for (const QString& tag : std::as_const(candidates)) {
        if (tag.startsWith(wanted)) {
            beginning.append(tag);
        } else if (tag.contains(wanted)) {
            containing.append(tag);
        }
    }
    // Cut after joining: tags that merely contain the text get only the room the others leave, and
    // each group keeps the order of allTags.
    return (beginning + containing).mid(0, suggestionLimit);
}

TagsRow::TagsRow(EntryPageSources sources, QString entryID, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_entryID(std::move(entryID)),
      m_scroll(new QScrollArea), m_line(new QWidget), m_lineLayout(new QHBoxLayout(m_line)),
      m_field(new NewTagField), m_addButton(new AddTagButton(nullptr)), m_suggestionLine(new QWidget),
      m_suggestionLayout(new QHBoxLayout(m_suggestionLine))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    m_lineLayout->setContentsMargins(0, 1, 0, 1);
    m_lineLayout->setSpacing(spacing);
    m_lineLayout->addWidget(m_field);
    m_lineLayout->addWidget(m_addButton);
    m_lineLayout->addStretch();
    ClearScrollArea::setUp(*m_scroll, m_line);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The capsule height plus the line's top and bottom margins of 1 each: 24.
    m_scroll->setFixedHeight(int(TagCapsule::height) + 2);
    column->addWidget(m_scroll);

    m_suggestionLayout->setContentsMargins(0, 0, 0, 0);
    m_suggestionLayout->setSpacing(spacing);
    auto* title = new SidebarLabel(Palette::inkSoft(), Typography::small());
    title->setText(L10n::string(QStringLiteral("Suggestions")));
    m_suggestionLayout->addWidget(title);
    m_suggestionLayout->addStretch();
    m_suggestionLine->hide();
    column->addWidget(m_suggestionLine);

    m_field->hide();
    connect(m_addButton, &QAbstractButton::clicked, this, &TagsRow::openField);
    connect(m_field, &NewTagField::submitted, this, &TagsRow::submit);
    connect(m_field, &NewTagField::escaped, this, &TagsRow::closeField);
    connect(m_field, &NewTagField::left, this, &TagsRow::commitTypedTag);
    connect(m_field, &NewTagField::backspaceWhenEmpty, this,
            [this] { m_sources.actions.removeLastTag(m_entryID); });
    // Code that changes the text sets this off as well, so clear() on a field with text runs
    // refresh() before it returns.
    connect(m_field, &QLineEdit::textChanged, this, &TagsRow::refresh);

    // A timeout is delivered by the event loop and not inside the call that started the timer, so
    // this refresh does not cut into a method that is still running.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &TagsRow::refresh);
    connect(&m_sources.entries, &EntryList::entriesChanged, this, &TagsRow::scheduleRefresh);
    refresh();
}

void TagsRow::refresh()
{
    // This run covers whatever a waiting one would have done.
    m_refresh.stop();
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    if (!entry) {
        // An entry that is gone leaves the row as it last was.
        return;
    }
    const bool processing = EntryStatus::isBusy(*entry);
    // Processing starting closes an open field without adding what it held.
    if (processing && m_wasProcessing == false && m_adding) {
        // closeField() calls refresh() again. That inner run finds m_adding false, so it does not
        // come here a second time, and the row is already up to date when this one goes on.
        closeField();
    }
    m_wasProcessing = processing;
    showTags(entry->tags, !processing);
    m_field->setVisible(m_adding);
    m_addButton->setVisible(!m_adding && !processing);
    showSuggestions(m_adding ? suggestions(m_sources.entries.allTags(), entry->tags, m_field->text())
                             : QStringList());
}

void TagsRow::openField()
{
    m_adding = true;
    m_field->clear();
    // clear() signals nothing on an empty field, so refresh() is called outright. It shows the
    // field before it is focused and scrolled to.
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(m_field);
}

QList<TagCapsule*> TagsRow::capsules() const
{
    return m_capsules;
}

void TagsRow::showTags(const QStringList& tags, bool removable)
{
    QStringList shown;
    for (const TagCapsule* capsule : std::as_const(m_capsules)) {
        shown.append(capsule->tag());
    }
    // When a, b, c become b, d: a and c are deleted, b is lifted out of the layout, then b goes in
    // at 0 and a new d at 1, with the field and the add button after them.
    if (shown != tags) {
        // Each tag keeps its capsule (and its hover) when others come and go.
        QHash<QString, TagCapsule*> kept;
        for (TagCapsule* capsule : std::as_const(m_capsules)) {
            if (tags.contains(capsule->tag())) {
                kept.insert(capsule->tag(), capsule);
                m_lineLayout->removeWidget(capsule);
            } else {
                delete capsule;
            }
        }
        m_capsules.clear();
        for (qsizetype index = 0; index < tags.size(); ++index) {
            const QString& tag = tags.at(index);
            TagCapsule* capsule = kept.take(tag);
            if (capsule == nullptr) {
                // The callbacks copy the tag, as the list it is read from does not outlive
                // refresh().
                capsule = new TagCapsule(
                    tag, removable, [this, tag] { m_sources.actions.filterByTag(tag); },
                    [this, tag] { m_sources.actions.removeTag(m_entryID, tag); });
            }
            // Also makes a new capsule a child of m_line, which then owns it.
            m_lineLayout->insertWidget(int(index), capsule);
            m_capsules.append(capsule);
        }
    }
    // Runs for unchanged tags too, since processing can start or end without touching them.
    for (TagCapsule* capsule : std::as_const(m_capsules)) {
        if (capsule->removable() != removable) {
            capsule->setRemovable(removable);
        }
    }
}

void TagsRow::showSuggestions(const QStringList& suggestions)
{
    m_suggestionLine->setVisible(!suggestions.isEmpty());
    if (suggestions == m_shownSuggestions) {
        return;
    }
    m_shownSuggestions = suggestions;
    // A click on a suggestion closes the field and so replaces the buttons
    // while the clicked one is still delivering its signal.
    for (QAbstractButton* button : std::as_const(m_suggestionButtons)) {
        m_suggestionLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_suggestionButtons.clear();
    for (qsizetype index = 0; index < suggestions.size(); ++index) {
        const QString tag = suggestions.at(index);
        auto* button = new SuggestionButton(tag, m_suggestionLine);
        connect(button, &QAbstractButton::clicked, this, [this, tag] { addSuggestion(tag); });
        // After the "Suggestions" title.
        m_suggestionLayout->insertWidget(int(index) + 1, button);
        m_suggestionButtons.append(button);
    }
}

void TagsRow::submit()
{
    // Read first, because closeField() empties the field. An empty text is passed on here, unlike
    // in commitTypedTag().
    const QString typed = m_field->text();
    closeField();
    m_sources.actions.addTag(m_entryID, typed);
}

void TagsRow::commitTypedTag()
{
    // closeField() drops the focus itself. A `left` signal that this brings finds m_adding false
    // and adds nothing, so a submitted tag is not added twice.
    if (!m_adding) {
        return;
    }
    const QString typed = m_field->text();
    closeField();
    if (!typed.isEmpty()) {
        m_sources.actions.addTag(m_entryID, typed);
    }
}

void TagsRow::closeField()
{
    // Has to come first: clear() and clearFocus() can lead back to refresh() and commitTypedTag(),
    // which both read it.
    m_adding = false;
    m_field->clear();
    m_field->clearFocus();
    refresh();
}

void TagsRow::addSuggestion(const QString& tag)
{
    // Drops the half-typed text, so that only the suggestion is added. The clicked button is taken
    // off the line in here but lives on until the event loop deletes it.
    closeField();
    m_sources.actions.addTag(m_entryID, tag);
}

} // namespace jg
