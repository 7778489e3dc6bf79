// Terminal application form part: a small filled circle, the reader's indicator.
#pragma once

#include <QWidget>

#include "shared/tcolor.h"

namespace norva {

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}
    TColor BrushColor() const { return color_; }
    void SetBrushColor(TColor c) {
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_ = 0x808000;  // teal
};

}  // namespace norva
