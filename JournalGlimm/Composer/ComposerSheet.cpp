#include "JournalGlimm/Composer/ComposerSheet.h"

#include "JournalGlimm/Composer/ComposerView.h"
#include "JournalGlimm/Model/AppModel.h"

namespace jg {

ComposerSheet::ComposerSheet(AppModel& model, ComposerActions actions, QWidget* window)
    : QObject(window), m_model(model), m_actions(std::move(actions)), m_window(window)
{
    connect(&model, &AppModel::showingComposerChanged, this, &ComposerSheet::update);
    update();
}

ComposerSheet::~ComposerSheet()
{
    delete m_view;
}

void ComposerSheet::update()
{
    if (m_model.showingComposer() == (m_view != nullptr)) {
        return;
    }
    if (!m_model.showingComposer()) {
        // Later: the model often closes the sheet from inside one of the
        // sheet's own handlers (Save, Discard).
        ComposerView* closing = m_view;
        m_view = nullptr;
        closing->hide();
        closing->deleteLater();
        return;
    }
    m_view = new ComposerView(m_model, m_actions, m_window);
    m_view->open();
}

} // namespace jg
