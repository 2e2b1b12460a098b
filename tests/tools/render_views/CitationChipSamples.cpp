// A row of Ask citation chips as an answer shows them: wrapping in the flow
// layout, one title long enough to be cut, one entry from an earlier year and
// one chip under the pointer.
#include "JournalGlimm/Ask/AskCitationChip.h"
#include "JournalGlimm/Style/FlowLayout.h"
#include "RenderedViews.h"

#include <QCoreApplication>
#include <QEnterEvent>

namespace jg::render {

std::unique_ptr<QWidget> makeCitationChipsSample(const RenderContext& context)
{
    auto page = std::make_unique<QWidget>();
    QVBoxLayout* column = paperCardColumn(*page);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(6, chips);
    const struct {
        const char* title;
        int daysAgo;
    } cited[] = {
        {"Morning pages", 2},
        {"A long walk by the river with Ana, the dogs and a thermos of tea", 9},
        {"Dinner with the neighbours", 400},
        {"Run", 30},
    };
    int number = 0;
    for (const auto& source : cited) {
        const QDateTime created = context.now.addDays(-source.daysAgo);
        flow->addWidget(
            new AskCitationChip(++number, QString::fromUtf8(source.title), created, context.now, {}));
    }
    column->addWidget(chips);
    column->addStretch();

    auto* hovered = static_cast<AskCitationChip*>(flow->itemAt(3)->widget());
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(hovered, &enter);
    return page;
}

} // namespace jg::render
