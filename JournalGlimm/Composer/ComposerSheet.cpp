#include "JournalGlimm/Composer/ComposerSheet.h"

#include "JournalGlimm/Composer/ComposerView.h"

namespace jg {

ComposerSheet::ComposerSheet(ComposerState& state, AppSettings& settings, ModelClock& clock,
                             ComposerActions actions, QWidget* window)
    : QObject(window), m_state(state), m_settings(settings), m_clock(clock), m_actions(std::move(actions)),
      m_window(window)
{
    update();
}

ComposerSheet::~ComposerSheet()
{
    delete m_view;
}

void ComposerSheet::update()
{
    const bool showing = m_actions.showingComposer && m_actions.showingComposer();
    if (showing == (m_view != nullptr)) {
        return;
    }
    if (!showing) {
        // Later: the model often closes the sheet from inside one of the
        // sheet's own handlers (Save, Discard).
        ComposerView* closing = m_view;
        m_view = nullptr;
        closing->hide();
        closing->deleteLater();
        return;
    }
    m_view = new ComposerView(m_state, m_settings, m_clock, m_actions, m_window);
    m_view->open();
}

void ComposerSheet::refresh()
{
    if (m_view) {
        m_view->refresh();
    }
}

} // namespace jg
