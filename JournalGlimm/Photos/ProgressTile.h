#pragma once

#include <QTimer>
#include <QWidget>

namespace jg {

// The tile at the end of the row while photos are being added: one tile
// with a spinner, however many files are on their way.
class ProgressTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr double width = 72;
    static constexpr double height = 96;

    explicit ProgressTile(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_turn;
};

} // namespace jg
