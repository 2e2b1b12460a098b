#include "JournalGlimm/EntryPage/RawTextPanel.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

namespace jg {

RawTextPanel::RawTextPanel(QWidget* parent) : QScrollArea(parent), m_text(new QLabel)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    // Words from a service or another device: never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The application palette's placeholder colour is the soft ink.
    m_text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_text);
    column->addStretch();
    ClearScrollArea::setUp(*this, content);
}

void RawTextPanel::setInputs(const QString& raw, double fontSize, bool typed)
{
    if (m_text->text() != raw) {
        m_text->setText(raw);
    }
    const QFont font = EntryFonts::body(fontSize);
    if (m_text->font() != font) {
        m_text->setFont(font);
    }
    setAccessibleName(
        L10n::string(typed ? QStringLiteral("Text as typed") : QStringLiteral("Original transcript")));
}

QString RawTextPanel::shownText() const
{
    return m_text->text();
}

} // namespace jg
