/*
 * Shows and hides a section with a fade, where a leaving section is hidden at once and a picture
 * of it fades out in its place. The section and the picture each have a Fade, and showing the
 * section again drops the picture first.
 */
#include "JournalGlimm/EntryPage/LeavingSection.h"

#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace jg {

namespace {

// The box layout under `layout` that holds `widget`, and its index there.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget, int& index)
{
    if (layout == nullptr) {
        return nullptr;
    }
    for (int at = 0; at < layout->count(); ++at) {
        QLayoutItem* item = layout->itemAt(at);
        if (item->widget() == widget) {
            // The index counts within the layout that holds the widget directly, not the outer
            // one. If that layout is not a box, the cast gives null.
            index = at;
            return qobject_cast<QBoxLayout*>(layout);
        }
        if (QBoxLayout* nested = boxHolding(item->layout(), widget, index)) {
            return nested;
        }
    }
    return nullptr;
}

} // namespace

// A child of the section, so it is deleted along with it.
LeavingSection::LeavingSection(QWidget* section, double seconds, QEasingCurve curve)
    : QObject(section), m_section(section), m_sectionFade(new Fade(section, seconds, curve)),
      m_seconds(seconds), m_curve(curve)
{
}

QWidget* LeavingSection::leavingPicture() const
{
    return m_picture;
}

void LeavingSection::setShown(bool shown, bool animated)
{
    if (shown) {
        // Coming back in the middle of a leave: the picture goes without a fade, so the two do not
        // stand side by side.
        if (m_pictureFade != nullptr) {
            m_pictureFade->setShown(false, false);
        }
        m_sectionFade->setShown(true, animated);
        return;
    }
    // A section already hidden, or in a window that is not visible, has nothing to fade out.
    const bool leaves =
        !m_section->isHidden() && animated && !Motion::reduced() && m_section->window()->isVisible();
    if (leaves) {
        // The picture must be taken before the section is hidden below.
        placePicture();
    }
    m_sectionFade->setShown(false, false);
    // Without a box layout there is no picture, and the section just disappears.
    if (leaves && m_picture != nullptr) {
        // Put fully shown first, so that the fade out starts from full strength.
        m_pictureFade->setShown(true, false);
        m_pictureFade->setShown(false, true);
    }
}

void LeavingSection::placePicture()
{
    if (m_picture == nullptr) {
        QWidget* parent = m_section->parentWidget();
        int index = -1;
        QBoxLayout* box = parent != nullptr ? boxHolding(parent->layout(), m_section, index) : nullptr;
        if (box == nullptr) {
            return;
        }
        m_picture = new QLabel;
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_picture->hide();
        // Directly after the section: at index 2, the picture goes in at 3.
        box->insertWidget(index + 1, m_picture);
        m_pictureFade = new Fade(m_picture, m_seconds, m_curve);
    }
    // The picture as the section stands now, fully shown.
    m_picture->setPixmap(m_section->grab());
    // Holds the room the hidden section gave up, so its neighbours do not jump as the fade begins.
    m_picture->setFixedSize(m_section->size());
}

} // namespace jg
