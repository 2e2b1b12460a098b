#pragma once

#include "JournalGlimm/Style/DynamicColor.h"

#include <QWidget>

class QHBoxLayout;

namespace jg {

class TokenLabel;

// The header row of a feature sheet: a tinted symbol, a serif title (an
// accessible heading) over a small subtitle, flexible space, then the
// sheet's own buttons at the trailing edge, vertically centred.
class SheetHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 4;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 2;
    static constexpr int flexibleMinimum = 8;
    static constexpr int symbolSize = 20;
    static constexpr double titleSize = 22;
    static constexpr double subtitleSize = 12;

    SheetHeader(const QString& symbol, const DynamicColor& tint, const QString& title,
                QWidget* parent = nullptr);

    TokenLabel* title() const { return m_title; }
    TokenLabel* subtitle() const { return m_subtitle; }

    // Places `widget` after the ones added before it.
    void addTrailing(QWidget* widget);
    // Lets a long subtitle break into lines: the texts take the spare width
    // the flexible space held, and wrap only when that is not enough.
    void wrapSubtitle();

private:
    QHBoxLayout* m_row;
    int m_textsIndex = 0;
    int m_flexibleIndex = 0;
    TokenLabel* m_title;
    TokenLabel* m_subtitle;
};

} // namespace jg
