#include "JournalGlimm/EntryPage/RawTextPanel.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/SpacedTextView.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QVBoxLayout>

namespace jg {

RawTextPanel::RawTextPanel(QWidget* parent) : QScrollArea(parent), m_text(new SpacedTextView)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->addWidget(m_text);
    column->addStretch();
    ClearScrollArea::setUp(*this, content);
}

void RawTextPanel::setInputs(const QString& raw, double fontSize, bool typed)
{
    m_text->setShownText(raw);
    const QFont font = EntryFonts::body(fontSize);
    if (m_text->font() != font) {
        m_text->setFont(font);
    }
    setAccessibleName(
        L10n::string(typed ? QStringLiteral("Text as typed") : QStringLiteral("Original transcript")));
}

QString RawTextPanel::shownText() const
{
    return m_text->shownText();
}

} // namespace jg
