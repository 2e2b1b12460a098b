#include "JournalGlimm/MainWindow/FeatureSheet.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace jg {

FeatureSheet::FeatureSheet(QWidget* view, bool dismissable, QWidget* parent)
    : QDialog(parent), m_view(view), m_dismissable(dismissable)
{
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, dismissable);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

void FeatureSheet::reject()
{
    if (mayDismiss()) {
        QDialog::reject();
    }
}

void FeatureSheet::closeEvent(QCloseEvent* event)
{
    if (!mayDismiss()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace jg
