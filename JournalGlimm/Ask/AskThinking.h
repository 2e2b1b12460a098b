#pragma once

#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/SpinnerView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace jg {

class AppModel;

// The row shown while a question is being answered: the companion writing,
// or the small spinner when decoration is minimal or no companion is shown,
// beside "Looking through your entries…". It follows the settings live.
class AskThinking : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize mascotSize{48, 64};
    static constexpr int spacing = 10;
    static constexpr double textSize = 14.5;

    explicit AskThinking(AppModel& model, QWidget* parent = nullptr);

    // What the companion is given, for the character and level in force.
    static GlimmView::Inputs mascotInputs(GlimmCharacter character, DecorationLevel decoration);

    // Re-reads the decoration and the companion.
    void refresh();

    // The indicator now shown; exactly one of them is set.
    GlimmView* mascot() const { return m_mascot; }
    SpinnerView* spinner() const { return m_spinner; }
    QLabel* label() const { return m_label; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColors();

    AppModel& m_model;
    QPointer<GlimmView> m_mascot;
    QPointer<SpinnerView> m_spinner;
    QLabel* m_label;
};

} // namespace jg
