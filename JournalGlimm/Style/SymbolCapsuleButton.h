#pragma once

#include "JournalGlimm/Style/SymbolCapsule.h"

#include <QAbstractButton>
#include <QString>

namespace jg {

// A small capsule button of a symbol and a one-line title, at its ideal size,
// which only its capsule makes clickable. Each kind measures and paints its
// own capsule: the recording bar's capsules and the lock screen's pills.
class SymbolCapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    // The parts of a capsule of this kind for a title.
    using Measure = SymbolCapsule::Layout (*)(const QString& title, bool emphasized);

    const QString& title() const { return m_title; }
    const QString& systemImage() const { return m_systemImage; }
    bool emphasized() const { return m_emphasized; }
    // `title` is already looked up; `systemImage` names a symbol.
    void setContent(const QString& title, const QString& systemImage);
    // The parts for the title shown now.
    SymbolCapsule::Layout parts() const { return m_measure(m_title, m_emphasized); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    SymbolCapsuleButton(QString title, QString systemImage, bool emphasized, Measure measure,
                        QWidget* parent = nullptr);

    bool hitButton(const QPoint& position) const override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_emphasized;
    Measure m_measure;
};

} // namespace jg
