#include "JournalGlimm/Style/AccessibleHeading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>

namespace jg::AccessibleHeading {

namespace {

constexpr char headingProperty[] = "jgAccessibleHeading";

class HeadingLabel final : public QAccessibleWidget {
public:
    explicit HeadingLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* headingLabel(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || !label->property(headingProperty).toBool()) {
        return nullptr;
    }
    return new HeadingLabel(label);
}

} // namespace

void mark(QLabel* label)
{
    static const bool installed = [] {
        QAccessible::installFactory(headingLabel);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(headingProperty, true);
}

} // namespace jg::AccessibleHeading
