#pragma once

#include <QEasingCurve>
#include <QObject>

class QBoxLayout;
class QLabel;
class QWidget;

namespace jg {

class Fade;

// A section of the entry page that comes and goes with a fade. It comes in
// by fading in. It leaves at once for the keyboard, the pointer and
// assistive technology (the section is hidden), while a still picture of it
// fades out in its place and keeps its room in the layout until the fade
// ends. Under reduced motion, or while the window is not on screen, both are
// immediate.
class LeavingSection final : public QObject {
    Q_OBJECT

public:
    // `section` must already sit in a box layout of its parent (or of a
    // layout nested in it): the picture takes its place beside it there.
    LeavingSection(QWidget* section, double seconds, QEasingCurve curve);

    void setShown(bool shown, bool animated = true);
    // The picture of the section while it fades out; hidden otherwise.
    QWidget* leavingPicture() const;

private:
    void placePicture();

    QWidget* m_section;
    Fade* m_sectionFade;
    QLabel* m_picture = nullptr;
    Fade* m_pictureFade = nullptr;
    double m_seconds;
    QEasingCurve m_curve;
};

} // namespace jg
