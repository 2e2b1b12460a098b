#include "JournalGlimm/MainWindow/FeatureSheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace jg {

namespace {

bool isKeyEvent(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
           event->type() == QEvent::ShortcutOverride;
}

QWidget* windowOf(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget != nullptr ? widget->window() : nullptr;
}

// Swallows, in one window, the presses and releases of keys that went down
// in a sheet now closed, each until it is released; then goes.
class HeldKeysGuard final : public QObject {
public:
    HeldKeysGuard(QWidget* window, QSet<int> keys)
        : QObject(window), m_window(window), m_keys(std::move(keys))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isKeyEvent(event) || windowOf(watched) != m_window) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!m_keys.contains(key->key())) {
            return false;
        }
        // A fresh press means the key went up where this window could not
        // hear it (another window had the keyboard): it is the user's again.
        if (event->type() != QEvent::KeyRelease && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                forget(key->key());
            }
            return false;
        }
        // An accepted override keeps a repeat from firing a shortcut; the
        // press that follows is swallowed below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
        }
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            forget(key->key());
        }
        return true;
    }

private:
    void forget(int key)
    {
        m_keys.remove(key);
        if (m_keys.isEmpty()) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
    }

    QPointer<QWidget> m_window;
    QSet<int> m_keys;
};

} // namespace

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

void FeatureSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_heldKeys.clear();
    qApp->installEventFilter(this);
}

void FeatureSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    qApp->removeEventFilter(this);
    if (!m_heldKeys.isEmpty() && parentWidget() != nullptr) {
        new HeldKeysGuard(parentWidget()->window(), m_heldKeys);
    }
    m_heldKeys.clear();
}

bool FeatureSheet::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        windowOf(watched) == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                m_heldKeys.insert(key->key());
            } else {
                m_heldKeys.remove(key->key());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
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
