#pragma once

#include <QString>
#include <QWidget>

namespace jg {

// The month card's title: the month's name and, 8 px after it on the same
// baseline, its year in soft ink. A screen reader hears one heading.
class MonthTitle final : public QWidget {
    Q_OBJECT

public:
    static constexpr double textSize = 22;
    static constexpr double spacing = 8;

    explicit MonthTitle(QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    const QString& year() const { return m_year; }
    void setTexts(const QString& name, const QString& year);
    // What the heading reads: the name and the year.
    QString spokenText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_year;
};

} // namespace jg
