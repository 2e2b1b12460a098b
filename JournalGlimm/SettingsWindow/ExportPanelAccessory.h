#pragma once

#include "JournalCore/Export/ExportLayout.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFileDialog;

namespace jg {

// The export choices shown inside the folder panel of a journal export: the
// "Layout" picker (one file per entry or per month) and the "Include audio"
// switch, starting from the choices of the last export.
class ExportPanelAccessory final : public QWidget {
    Q_OBJECT

public:
    ExportPanelAccessory(ExportLayout layout, bool includeAudio, QWidget* parent = nullptr);

    // The folder panel of a journal export over `window`: Qt's own panel
    // (the desktop's cannot hold the choices), folders only, new folders
    // allowed, "Export Here", the panel's message as its title and again,
    // with these choices, below its controls; window-modal, deleted once
    // closed, not yet shown. The accessory is its child.
    static QFileDialog* folderPanel(QWidget* window, ExportLayout layout, bool includeAudio);

    ExportLayout exportLayout() const;
    bool includesAudio() const;

    QComboBox* layoutPicker() const { return m_layout; }
    QCheckBox* audioSwitch() const { return m_audio; }

private:
    QComboBox* m_layout;
    QCheckBox* m_audio;
};

} // namespace jg
