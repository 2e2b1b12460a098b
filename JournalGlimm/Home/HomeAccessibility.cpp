/*
 * Gives the record button its own accessible interface, so that its value and its press action
 * reach assistive technology. Once install() has run, Qt calls homeAccessible() with an object's
 * class name, and a match gets a RecordButtonAccessible, which asks the button itself each time.
 */
#include "JournalGlimm/Home/HomeAccessibility.h"

#include "JournalGlimm/Home/RecordButtonFace.h"

#include <QAccessibleWidget>

namespace jg {

namespace {

// The record button: its label says what a press does, its value how long
// the recording has run.
class RecordButtonAccessible final : public QAccessibleWidget {
public:
    explicit RecordButtonAccessible(RecordButtonFace* face)
        : QAccessibleWidget(face, QAccessible::Button), m_face(face)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return m_face->accessibilityValue();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            m_face->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    RecordButtonFace* m_face;
};

QAccessibleInterface* homeAccessible(const QString& className, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    // The cast relies on this exact class name; a null result lets Qt go on to its other
    // factories.
    if (className == QLatin1String("jg::RecordButtonFace")) {
        return new RecordButtonAccessible(static_cast<RecordButtonFace*>(object));
    }
    return nullptr;
}

} // namespace

void HomeAccessibility::install()
{
    // A static's initialiser runs once, so several buttons calling this still add one factory.
    static const bool installed = [] {
        QAccessible::installFactory(homeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace jg
