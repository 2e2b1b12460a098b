#pragma once

#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <QScrollArea>
#include <QString>

class QLabel;

namespace jg {

class EntryPageState;
class PipelineSteps;
class Shimmer;
class SpacedTextView;

// The body of an entry being processed, in place of the editor: the steps
// with the clock since processing began (or, before the model knows when it
// began, since the entry's last pipeline change), then the words so far,
// or a shimmering placeholder until the first words arrive.
class PipelineProgressView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int spacing = 14;
    static constexpr int verticalPadding = 6;

    PipelineProgressView(EntryPageSources sources, QString entryID, EntryPageState& state,
                         QWidget* parent = nullptr);

    // Re-reads the entry, its processing start and its text.
    void refresh();

    PipelineSteps* steps() const { return m_steps; }
    // The words shown; empty while the placeholder shows.
    QString shownText() const;
    SpacedTextView* textView() const { return m_text; }
    Shimmer* placeholder() const { return m_placeholder; }

private:
    EntryPageSources m_sources;
    QString m_entryID;
    EntryPageState& m_state;
    PipelineSteps* m_steps;
    SpacedTextView* m_text;
    QLabel* m_placeholderText;
    Shimmer* m_placeholder;
};

} // namespace jg
