#include "JournalGlimm/Style/OverlayScrollBar.h"

#include <QApplication>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>

namespace jg {

namespace {

class OverlayStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_ScrollBar_Transient) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The style the application draws with, under the proxies it installed.
QString applicationStyleName()
{
    QStyle* style = QApplication::style();
    while (auto* proxy = qobject_cast<QProxyStyle*>(style)) {
        style = proxy->baseStyle();
    }
    return style->name();
}

} // namespace

void OverlayScrollBar::apply(QScrollBar& bar)
{
    // A scroll area lays its bars out by what their own style says.
    auto* style = new OverlayStyle(QStyleFactory::create(applicationStyleName()));
    style->setParent(&bar);
    bar.setStyle(style);
}

} // namespace jg
