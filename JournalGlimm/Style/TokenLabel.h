#pragma once

#include <QLabel>

namespace jg {

class DynamicColor;

// A label whose text is painted in a palette token, resolved at each paint,
// so it follows the style and the appearance of wherever it is shown.
class TokenLabel final : public QLabel {
    Q_OBJECT

public:
    TokenLabel(const DynamicColor& color, const QFont& font, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DynamicColor& m_color;
};

} // namespace jg
