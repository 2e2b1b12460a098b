/*
 * Lays out the invitation shown for an empty conversation, with a heading, a short text and a
 * column of suggestion buttons. Each button carries its own question and passes it to the callback
 * when clicked.
 */
#include "JournalGlimm/Ask/AskEmptyState.h"

#include "JournalGlimm/Ask/AskSuggestionButton.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QVBoxLayout>

namespace jg {

namespace {

QFont italicSerif(double size)
{
    // This is a local copy, so making it italic changes no other font.
    QFont font = Typography::systemFont(size, QFont::Normal, Typography::Design::serif);
    font.setItalic(true);
    return font;
}

} // namespace

AskEmptyState::AskEmptyState(const QStringList& suggestions, Pick onPick, QWidget* parent)
    : QWidget(parent),
      m_title(new TokenLabel(Palette::ink(),
                             Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif))),
      m_text(new TokenLabel(Palette::inkSoft(), italicSerif(textSize)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, topSpace, 0, 0);
    column->setSpacing(spacing);
    m_title->setText(L10n::string(QStringLiteral("What would you like to know?")));
    m_text->setText(L10n::string(QStringLiteral("Ask about people, places, moods or a stretch of time. I'll "
                                                "answer from your entries and show where it came from.")));
    m_text->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_text);

    // The buttons get a layout of their own for their tighter spacing of 8. The gap above the
    // first one is the column's 14 plus this layout's top margin of 4, so 18.
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, suggestionsTopSpace, 0, 0);
    buttons->setSpacing(suggestionSpacing);
    for (const QString& suggestion : suggestions) {
        // The callback and the text are captured by value, since both references are gone by the
        // time of a click. With an empty callback the click does nothing.
        auto* button = new AskSuggestionButton(suggestion, [onPick, suggestion] {
            if (onPick) {
                onPick(suggestion);
            }
        });
        m_buttons.append(button);
        buttons->addWidget(button, 0, Qt::AlignLeft);
    }
    column->addLayout(buttons);
}

QStringList AskEmptyState::suggestions() const
{
    // Read back from the buttons, so the list is what is on display, in the same order.
    QStringList texts;
    for (const AskSuggestionButton* button : m_buttons) {
        texts.append(button->text());
    }
    return texts;
}

} // namespace jg
