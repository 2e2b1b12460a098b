#include "JournalGlimm/EntryPage/ClearScrollArea.h"

#include <QScrollArea>

namespace jg {

void ClearScrollArea::setUp(QScrollArea& area, QWidget* content)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setFocusPolicy(Qt::NoFocus);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidgetResizable(true);
    area.viewport()->setAutoFillBackground(false);
    area.setWidget(content);
    // The area fills its content's background when it takes it in.
    content->setAutoFillBackground(false);
}

} // namespace jg
