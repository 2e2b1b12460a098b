#pragma once

#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/SpinnerView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace jg {

class AppModel;

// A row saying that work is under way: the companion writing, or the small
// spinner when decoration is minimal or no companion is shown, beside an
// italic serif line. Read as one element (the indicator says nothing the
// text does not); follows both settings as they change.
class CompanionWorkingRow : public QWidget {
    Q_OBJECT

public:
    // How large the companion is drawn and how it moves while writing.
    struct Look {
        QSize companionSize;
        int spacing = 0;
        double textSize = 0;
        double writingDrift = 0;
        double scale = 1;
    };

    CompanionWorkingRow(AppModel& model, const Look& look, const QString& text, QWidget* parent = nullptr);

    // What the companion is given, for the character and level in force.
    static GlimmView::Inputs companionInputs(GlimmCharacter character, DecorationLevel decoration,
                                             const Look& look);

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
    Look m_look;
    QPointer<GlimmView> m_companion;
    QPointer<SpinnerView> m_spinner;
    QLabel* m_label;
};

} // namespace jg
