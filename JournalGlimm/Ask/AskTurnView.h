#pragma once

#include "JournalGlimm/Style/InlineMarkdown.h"

#include <QString>
#include <QTextCharFormat>
#include <QWidget>

namespace jg {

// One turn of the Ask conversation.
class AskTurnView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // How far a citation marker is raised above the baseline, in pixels.
    static constexpr double markerRaise = 3;
    static constexpr double markerSize = 11.5;

    // An answer as it is shown: its inline Markdown applied (links only to
    // http and https), then every citation marker ("[1]", "[1, 2]") set small,
    // semibold and raised in the accent text colour. Markers are found in
    // the parsed characters, so one inside bold text is styled too and no
    // Markdown markup is ever shown.
    static InlineMarkdown::Text styled(const QString& text, bool dark);
    // The format laid over each marker.
    static QTextCharFormat markerFormat(bool dark);
};

} // namespace jg
