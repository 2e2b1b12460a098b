#pragma once

#include "JournalGlimm/Style/SpringAnimation.h"

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>

class QPainter;

namespace jg {

class DynamicColor;

// One quiet button of the entry's action bar: a small symbol and a medium
// 12 px title in its tint, 9 px in from each side, 24 px high, the whole
// capsule clickable. Under the pointer a paper pill with a hairline fades in
// behind it (over 0.12 s; at once with reduce motion). A label changed with
// motion cross-fades from the old one over 0.15 s.
class ActionBarButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double buttonHeight = 24;
    static constexpr double sidePadding = 9;
    static constexpr double spacing = 5;
    static constexpr double symbolSide = 12;
    static constexpr double textSize = 12;
    static constexpr int hoverMilliseconds = 120;
    static constexpr double labelChangeSeconds = 0.15;

    explicit ActionBarButton(QWidget* parent = nullptr);

    // What it shows; the title is shown as given. `animated`: the old label
    // fades out as the new one fades in (at once with reduce motion).
    void setLabel(const QString& title, const QString& systemImage, const DynamicColor& tint,
                  bool animated = false);
    const QString& systemImage() const { return m_systemImage; }
    const DynamicColor& tint() const { return *m_tint; }
    // How much of the hover pill shows, 0 to 1.
    double pillOpacity() const { return m_pill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Label {
        QString title;
        QString systemImage;
        const DynamicColor* tint = nullptr;
    };

    void fadePill(double to);
    void paintLabel(QPainter& painter, const Label& label, double opacity, bool dark);

    QString m_systemImage;
    const DynamicColor* m_tint;
    double m_pill = 0;
    QVariantAnimation m_fade;
    // The label being replaced, while the change runs from 0 to 1.
    Label m_previous;
    SpringAnimation* m_labelChange;
};

} // namespace jg
