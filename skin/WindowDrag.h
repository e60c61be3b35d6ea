#pragma once

#include <QPoint>
#include <QPointF>

#include <cstdint>

namespace arvenhold::skin {

// A pointer coordinate as a whole pixel: truncated toward zero, low 32 bits.
std::int32_t truncatePixel(double coordinate);

// Where a window at `topLeft` goes so that the press point comes back under
// the pointer: topLeft - pressPoint + truncated pointer, in 32-bit signed
// arithmetic that wraps.
QPoint dragTarget(QPoint topLeft, QPoint pressPoint, QPointF pointer);

// Dragging a borderless window by its background: a press stores the press
// point, moves while a drag is under way move the window, a release ends it.
class WindowDrag {
public:
    void press(QPointF point);
    void release() { canDrag_ = false; }

    bool canDrag() const { return canDrag_; }
    QPoint pressPoint() const { return pressPoint_; }

private:
    bool canDrag_ = false;
    QPoint pressPoint_;
};

}  // namespace arvenhold::skin
