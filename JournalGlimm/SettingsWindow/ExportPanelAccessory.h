#pragma once

#include "JournalCore/Export/ExportLayout.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace jg {

// The export choices shown inside the folder panel of a journal export: the
// "Layout" picker (one file per entry or per month) and the "Include audio"
// switch, starting from the choices of the last export.
class ExportPanelAccessory final : public QWidget {
    Q_OBJECT

public:
    ExportPanelAccessory(ExportLayout layout, bool includeAudio, QWidget* parent = nullptr);

    ExportLayout exportLayout() const;
    bool includesAudio() const;

    QComboBox* layoutPicker() const { return m_layout; }
    QCheckBox* audioSwitch() const { return m_audio; }

private:
    QComboBox* m_layout;
    QCheckBox* m_audio;
};

} // namespace jg
