#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <QWidget>

namespace jg {

class AppModel;
class StylePicker;

// The settings window's style choice: "Style", the three style cards with the
// style shown marked, and, once the user has picked a style while the window
// is open, a note that decoration and companion followed it. Picking a style
// adopts it with its decoration and companion; a click on the card already
// in force does nothing. The note shows while AppModel::styleNoteShown holds.
class StyleSettingsRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int noteSpacing = 6;

    explicit StyleSettingsRow(AppModel& model, QWidget* parent = nullptr);

    StylePicker* picker() const { return m_picker; }
    // The note line under the cards (hidden while not shown).
    QWidget* note() const { return m_note; }
    static QString noteText();

    // Reads the style shown and whether the note is.
    void refresh();

    // What a click on a style's card does.
    void choose(AppStyle style);

private:
    AppModel& m_model;
    StylePicker* m_picker;
    QWidget* m_note;
};

} // namespace jg
