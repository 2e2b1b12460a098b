/*
 * Shows a line of text led by either an animated companion or a spinner. Changes to the visible
 * companion or the decoration setting run refresh(), which swaps or updates the indicator at the
 * front of the row. Palette and style changes take a separate path that recolours only the label.
 * The constructor runs both once to set the first state.
 */
#include "JournalGlimm/Mascot/CompanionWorkingRow.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace jg {

CompanionWorkingRow::CompanionWorkingRow(AppModel& model, const Look& look, const QString& text, QWidget* parent)
    : QWidget(parent), m_model(model), m_look(look), m_label(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.spacing);
    QFont font = Typography::systemFont(look.textSize, QFont::Normal, Typography::Design::serif);
    font.setItalic(true);
    m_label->setFont(font);
    m_label->setText(text);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the indicator and text stay together at the row's start.
    row->addStretch(1);
    // Read as one element: the indicator says nothing the text does not.
    setAccessibleName(m_label->text());
    setFocusPolicy(Qt::NoFocus);

    const AppSettings& settings = model.settings();
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &CompanionWorkingRow::refresh);
    connect(&settings, &AppSettings::decorationInEffectChanged, this, &CompanionWorkingRow::refresh);
    refreshColors();
    refresh();
}

// Fixes the pose to writing; only the character, decoration, drift and scale vary between rows.
GlimmView::Inputs CompanionWorkingRow::companionInputs(GlimmCharacter character, DecorationLevel decoration,
                                                       const Look& look)
{
    GlimmView::Inputs inputs;
    inputs.state = GlimmState::writing;
    inputs.level = 0;
    inputs.anchor = QPointF(0.5, 0.42);
    inputs.orbitCenter = QPointF(0, 0);
    inputs.orbitRadius = QSizeF(110, 20);
    inputs.writingDrift = look.writingDrift;
    inputs.focus = std::nullopt;
    inputs.restOffset = QPointF(0, 0);
    inputs.leaning = false;
    inputs.waving = false;
    inputs.scale = look.scale;
    inputs.glow = true;
    inputs.compact = true;
    inputs.character = character;
    inputs.still = false;
    inputs.decoration = decoration;
    inputs.frameInterval = 0.05;
    return inputs;
}

// Keeps exactly one indicator in the row. Both members are tested again on later calls after being
// deleted here, so they must read as null once their widget is gone.
void CompanionWorkingRow::refresh()
{
    const AppSettings& settings = m_model.settings();
    const std::optional<GlimmCharacter> companion = settings.visibleCompanion();
    const DecorationLevel decoration = settings.decorationInEffect();
    // The cast is unchecked and relies on the layout the constructor installed; another layout
    // type must change both places.
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Minimal decoration wins over a chosen companion: with both set, the row still shows the
    // spinner.
    if (decoration == DecorationLevel::minimal || !companion) {
        // Deleting the widget also takes it out of the layout, and deleting null does nothing, as
        // on the first call.
        delete m_companion;
        if (!m_spinner) {
            m_spinner = new SpinnerView(this);
            row->insertWidget(0, m_spinner, 0, Qt::AlignVCenter);
        }
        return;
    }
    delete m_spinner;
    const GlimmView::Inputs inputs = companionInputs(*companion, decoration, m_look);
    if (m_companion) {
        // A figure already in the row takes the new inputs in place; a view is built only when
        // none exists.
        m_companion->setInputs(inputs);
        return;
    }
    // shared_from_this() requires the model's clock to be owned by a shared_ptr already.
    m_companion = new GlimmView(inputs, m_model.clock().shared_from_this(), this);
    m_companion->setFixedSize(m_look.companionSize);
    row->insertWidget(0, m_companion, 0, Qt::AlignVCenter);
}

void CompanionWorkingRow::refreshColors()
{
    // Starts from the label's present palette so that only the text colour changes.
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, Palette::inkSoft().resolve(StyleEnvironment::isDark(this)));
    m_label->setPalette(colors);
}

void CompanionWorkingRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Setting the label's palette sends the change event to the label, not to this row, so
    // refreshing here does not loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshColors();
    }
}

} // namespace jg
