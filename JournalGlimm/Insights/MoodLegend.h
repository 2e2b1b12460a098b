#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace jg {

// The key to the mood strip's colours: one dot and name per mood of the
// vocabulary, in its order, wrapping like words when the card is narrow.
class MoodLegend : public QWidget {
    Q_OBJECT

public:
    static constexpr int itemSpacing = 14;
    static constexpr int lineSpacing = 6;

    explicit MoodLegend(QWidget* parent = nullptr);

    // One per mood, in order.
    const QList<QWidget*>& items() const { return m_items; }

private:
    QList<QWidget*> m_items;
};

} // namespace jg
