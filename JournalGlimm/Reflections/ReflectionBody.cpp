/*
 * Shows one stored reflection as a column of rows, built once in the constructor from a copy of
 * the data. The optional rows (themes, mood, question) are made only when the reflection has
 * something for them, and their pointers stay null otherwise. Nothing here changes the rows
 * afterwards, so a reflection that has changed needs a new widget, which is how the sheet treats
 * it. The box around the question paints its own wash and bar behind ordinary child labels.
 */
#include "JournalGlimm/Reflections/ReflectionBody.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Reflections/ReflectionText.h"
#include "JournalGlimm/Reflections/ReflectionView.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/FlowLayout.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace jg {

namespace {

// The question for next week: the accent's wash behind it and a short bar
// of the accent along its leading edge.
class QuestionBox final : public QWidget {
public:
    QuestionBox() { setObjectName(QStringLiteral("ReflectionQuestion")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The accent is resolved at each paint, so the box follows a switch between light and dark
        // without keeping a colour.
        const QColor accent = Palette::accent().resolve(StyleEnvironment::isDark(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.fillPath(ContinuousCorners::roundedRect(box, ReflectionBody::questionRadius),
                         Palette::withOpacity(accent, ReflectionBody::questionFillOpacity));
        // The bar stops short of the box at both ends: in a box 60 px high it runs from 8 to 52,
        // which is 44 px. Its radius is half its width, so its ends are round.
        const QRectF bar(box.left(), box.top() + ReflectionBody::barInset, ReflectionBody::barWidth,
                         box.height() - 2 * ReflectionBody::barInset);
        painter.fillPath(ContinuousCorners::roundedRect(bar, ReflectionBody::barRadius),
                         Palette::withOpacity(accent, ReflectionBody::barOpacity));
    }
};

// Used for the week label and for the heading inside the question box. The label is returned
// without a parent; the layout it is added to gives it one. Capitals are made by the interface's
// locale because the rules differ between languages, as with the Turkish dotted i.
TokenLabel* capsLabel(const QString& text)
{
    const Typography::CapsStyle caps = Typography::journalCaps();
    auto* label = new TokenLabel(caps.color, caps.font);
    label->setText(ICUText::upperCased(text, L10n::localeId()));
    return label;
}

} // namespace

ReflectionBody::ReflectionBody(const Reflection& reflection, QWidget* parent)
    : QWidget(parent), m_reflection(reflection)
{
    setObjectName(QStringLiteral("ReflectionBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    m_weekLabel = capsLabel(ReflectionView::weekLabel(reflection));
    m_weekLabel->setObjectName(QStringLiteral("ReflectionWeekLabel"));
    column->addWidget(m_weekLabel);
    m_text = new ReflectionText(reflection.text);
    column->addWidget(m_text);
    // Without themes there is no row at all, not an empty one that would still take the column's
    // spacing.
    if (!reflection.themes.isEmpty()) {
        column->addWidget(makeThemes());
    }
    if (reflection.moodSummary) {
        column->addWidget(makeMood());
    }
    if (reflection.question) {
        column->addWidget(makeQuestion());
    }
    m_footer = new TokenLabel(Palette::inkSoft(), Typography::small());
    m_footer->setObjectName(QStringLiteral("ReflectionFooterLine"));
    m_footer->setText(footerText(reflection));
    column->addWidget(m_footer);
}

QString ReflectionBody::updatedText(const Reflection& reflection)
{
    // In the skeleton, j asks for the hour in the locale's preferred cycle, so one locale shows
    // 14:05 where another shows 2:05 PM.
    return DatePattern::bestFor(QStringLiteral("dMMMjmm"), L10n::localeId()).format(reflection.updatedAt);
}

QString ReflectionBody::footerText(const Reflection& reflection)
{
    // One entry reads as one, as every other count of entries does.
    const qsizetype count = reflection.entryIDs.size();
    // Only exactly one entry takes the singular; a count of 0 goes through the plural form.
    return count == 1 ? L10n::format(QStringLiteral("Written from 1 entry · %@"), updatedText(reflection))
                      : L10n::format(QStringLiteral("Written from %d entries · %@"), qlonglong(count),
                                     updatedText(reflection));
}

QWidget* ReflectionBody::makeThemes()
{
    m_themes = new QWidget;
    m_themes->setObjectName(QStringLiteral("ReflectionThemes"));
    // One element for a screen reader: the chips' texts in one sentence.
    m_themes->setAccessibleName(L10n::string(QStringLiteral("Themes")) + QStringLiteral(": ") +
                                m_reflection.themes.join(QStringLiteral(", ")));
    auto* flow = new FlowLayout(themeSpacing, themeSpacing, FlowLayout::Options{}, m_themes);
    // The chips are for the eye only. With the themes work and sleep the row above them is already
    // named "Themes: work, sleep", so each chip is hidden from screen readers and is not read a
    // second time.
    for (const QString& theme : m_reflection.themes) {
        auto* chip = new ChipView(theme, ChipView::Tone::violet);
        AccessibleDecoration::hide(chip);
        flow->addWidget(chip);
    }
    return m_themes;
}

QList<ChipView*> ReflectionBody::themeChips() const
{
    // The null check covers a reflection without themes. Otherwise the chips are direct children
    // of the row, in the order makeThemes added them.
    return m_themes ? m_themes->findChildren<ChipView*>(Qt::FindDirectChildrenOnly) : QList<ChipView*>();
}

// Call only when the reflection has a mood summary, since the optional is read without a check;
// the constructor tests it first.
QWidget* ReflectionBody::makeMood()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ReflectionMood"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(moodSpacing);
    m_mood = new TokenLabel(Palette::inkSoft(), Typography::serifItalic(moodSize));
    m_mood->setWordWrap(true);
    m_mood->setText(*m_reflection.moodSummary);
    // The heart sits on the first line of the text, centred on its height.
    const QFontMetrics metrics(m_mood->font());
    auto* heart = new SymbolMark(QStringLiteral("heart"), Palette::warm(), heartSide);
    auto* heartColumn = new QVBoxLayout;
    heartColumn->setContentsMargins(0, std::max(0, (metrics.height() - heartSide) / 2), 0, 0);
    heartColumn->addWidget(heart);
    // Takes up the height below the heart, so it stays by the first line when the text wraps.
    heartColumn->addStretch(1);
    line->addLayout(heartColumn);
    line->addWidget(m_mood, 1);
    return row;
}

// Call only when the reflection has a question, for the same reason as makeMood.
QWidget* ReflectionBody::makeQuestion()
{
    m_questionBox = new QuestionBox;
    auto* column = new QVBoxLayout(m_questionBox);
    column->setContentsMargins(questionMargins);
    column->setSpacing(questionSpacing);
    column->addWidget(capsLabel(L10n::string(QStringLiteral("For next week"))));
    m_question = new TokenLabel(Palette::ink(), Typography::serifItalic(questionSize));
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_question->setText(*m_reflection.question);
    column->addWidget(m_question);
    return m_questionBox;
}

} // namespace jg
