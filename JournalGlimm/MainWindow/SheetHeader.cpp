/*
 * Builds one row and remembers where the texts and the stretch sit in it, so that the spare width
 * can later pass from the one to the other. Trailing widgets are appended behind the stretch,
 * which leaves both remembered positions valid.
 */
#include "JournalGlimm/MainWindow/SheetHeader.h"

#include "JournalGlimm/Style/AccessibleHeading.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace jg {

SheetHeader::SheetHeader(const QString& symbol, const DynamicColor& tint, const QString& title,
                         QWidget* parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(inset, 0, inset, 0);
    m_row->setSpacing(spacing);
    m_row->addWidget(new SymbolMark(symbol, tint, symbolSize), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    m_title = new TokenLabel(Palette::ink(),
                             Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif));
    AccessibleHeading::mark(m_title);
    m_title->setText(title);
    m_subtitle = new TokenLabel(Palette::inkSoft(), Typography::systemFont(subtitleSize));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Taken before the insertion, the count is the index the next item gets: 1 here, right after
    // the symbol.
    m_textsIndex = m_row->count();
    m_row->addLayout(texts);
    // This fixed gap stays when the stretch shrinks to nothing, so trailing widgets keep clear of
    // the texts.
    m_row->addSpacing(flexibleMinimum);
    m_flexibleIndex = m_row->count();
    m_row->addStretch(1);
}

void SheetHeader::wrapSubtitle()
{
    m_subtitle->setWordWrap(true);
    m_row->setStretch(m_textsIndex, 1);
    m_row->setStretch(m_flexibleIndex, 0);
}

void SheetHeader::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

} // namespace jg
