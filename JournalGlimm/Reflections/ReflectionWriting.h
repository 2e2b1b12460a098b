#pragma once

#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/SpinnerView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace jg {

class AppModel;

// The row of the reflection sheet while the shown week is being written:
// the companion writing, or the small spinner under minimal decoration or
// without a visible companion, beside "Reading your week and writing…".
// Read as one element; follows both settings as they change.
class ReflectionWriting : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize companionSize{56, 74};
    static constexpr int spacing = 12;
    static constexpr double textSize = 15;

    explicit ReflectionWriting(AppModel& model, QWidget* parent = nullptr);

    // What the companion is given, for the character and level in force.
    static GlimmView::Inputs companionInputs(GlimmCharacter character, DecorationLevel decoration);

    // Re-reads the decoration and the companion.
    void refresh();

    // The indicator now shown; exactly one of them is set.
    GlimmView* companion() const { return m_companion; }
    SpinnerView* spinner() const { return m_spinner; }
    QLabel* label() const { return m_label; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColors();

    AppModel& m_model;
    QPointer<GlimmView> m_companion;
    QPointer<SpinnerView> m_spinner;
    QLabel* m_label;
};

} // namespace jg
