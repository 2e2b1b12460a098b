#pragma once

#include "JournalCore/Export/ExportLayout.h"

#include <QObject>

namespace jg {

// The two choices of one journal export's folder panel: how the Markdown is
// split into files and whether the recordings are copied. The export flow
// makes one from the stored settings for each panel it shows, the panel's
// accessory edits it, and the flow copies it back into the settings only
// when the user confirms; it stores nothing itself. GUI thread only.
class ExportPanelOptions final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool includeAudio READ includeAudio WRITE setIncludeAudio NOTIFY includeAudioChanged)

public:
    ExportPanelOptions(ExportLayout layout, bool includeAudio, QObject* parent = nullptr);

    ExportLayout layout() const { return m_layout; }
    // Setting the current value again tells no one.
    void setLayout(ExportLayout layout);

    bool includeAudio() const { return m_includeAudio; }
    void setIncludeAudio(bool includeAudio);

signals:
    void layoutChanged();
    void includeAudioChanged();

private:
    ExportLayout m_layout;
    bool m_includeAudio;
};

} // namespace jg
