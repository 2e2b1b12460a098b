#pragma once

#include <memory>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFileDialog;

namespace jg {

class ExportPanelOptions;

// The export choices shown inside the folder panel of a journal export: the
// "Layout" picker (one file per entry or per month) and the "Include audio"
// switch side by side. They edit the panel's options and follow them when
// anything else changes them.
class ExportPanelAccessory final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;
    static constexpr int sidePadding = 20;
    static constexpr int verticalPadding = 12;

    // Keeps `options` alive for as long as it edits them.
    explicit ExportPanelAccessory(std::shared_ptr<ExportPanelOptions> options, QWidget* parent = nullptr);

    // The folder panel of a journal export over `window`: Qt's own panel
    // (the desktop's cannot hold the choices), folders only, new folders
    // allowed, "Export Here", the panel's message as its title and again,
    // with an accessory on `options`, below its controls; window-modal,
    // deleted once closed, not yet shown. The accessory is its child.
    static QFileDialog* folderPanel(QWidget* window, std::shared_ptr<ExportPanelOptions> options);

    ExportPanelOptions& options() const { return *m_options; }
    QComboBox* layoutPicker() const { return m_layout; }
    QCheckBox* audioSwitch() const { return m_audio; }

private:
    // Shows the options' current choices.
    void refresh();

    std::shared_ptr<ExportPanelOptions> m_options;
    QComboBox* m_layout;
    QCheckBox* m_audio;
};

} // namespace jg
