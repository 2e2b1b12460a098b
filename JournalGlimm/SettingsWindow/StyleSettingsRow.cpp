/*
 * Lets the user pick the application's style and tells them when a pick also changed decoration
 * and companion. A click on a card runs choose(), which writes to AppSettings and AppModel and
 * touches no widget; their change signals then bring refresh(), which reads both back into the
 * picker and the note. Changes made elsewhere take the same path, so the row keeps no copy of
 * either value. It holds the model by reference, so the model must outlive it.
 */
#include "JournalGlimm/SettingsWindow/StyleSettingsRow.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace jg {

namespace {

// The "info.circle" before the note, as tall as the note's first line so it
// sits on that line however many lines follow.
class NoteSymbol final : public QWidget {
public:
    NoteSymbol()
    {
        AccessibleDecoration::hide(this);
        // The width is the ascent alone and the height the full line, ascent plus descent: a font
        // with ascent 11 and descent 3 gives a widget 11 wide and 14 high.
        const int side = QFontMetrics(Typography::small()).ascent();
        setFixedSize(side, QFontMetrics(Typography::small()).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("info.circle"),
                       Palette::accentText().resolve(StyleEnvironment::isDark(this)));
    }
};

} // namespace

StyleSettingsRow::StyleSettingsRow(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_picker(new StylePicker(model.settings().activeStyle(), false,
                                                                [this](AppStyle style) { choose(style); })),
      m_note(new QWidget)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto* title = new TokenLabel(Palette::ink(), QFont());
    title->setText(L10n::string(QStringLiteral("Style")));
    column->addWidget(title, 0, Qt::AlignLeft);
    column->addWidget(m_picker);

    auto* noteRow = new QHBoxLayout(m_note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(noteSpacing);
    noteRow->addWidget(new NoteSymbol, 0, Qt::AlignTop);
    auto* noteLabel = new TokenLabel(Palette::inkSoft(), Typography::small());
    noteLabel->setText(noteText());
    noteLabel->setWordWrap(true);
    noteRow->addWidget(noteLabel, 1, Qt::AlignTop);
    column->addWidget(m_note);

    const AppSettings& settings = model.settings();
    connect(&settings, &AppSettings::activeStyleChanged, this, &StyleSettingsRow::refresh);
    connect(&model, &AppModel::styleNoteShownChanged, this, &StyleSettingsRow::refresh);
    // The signals report changes alone, so the first state has to be read here. Without this call
    // the note would show from the start, as nothing above hides it.
    refresh();
}

QString StyleSettingsRow::noteText()
{
    return L10n::string(QStringLiteral(
        "Decoration and companion were set to this style's defaults; change them below if you like."));
}

void StyleSettingsRow::refresh()
{
    m_picker->setSelection(m_model.settings().activeStyle());
    m_note->setVisible(m_model.styleNoteShown());
}

void StyleSettingsRow::choose(AppStyle style)
{
    AppSettings& settings = m_model.settings();
    // Clicking the card already in force neither resets decoration and
    // companion nor shows the note; under a preview the click adopts the
    // previewed style for good.
    if (style == settings.activeStyle() && !settings.styleOverride()) {
        return;
    }
    settings.adopt(style);
    // Set after adopt(), because the note speaks of defaults already in place. It stays on until
    // styleNoteShown is cleared, which SettingsView does when its window hides.
    m_model.setStyleNoteShown(true);
}

} // namespace jg
