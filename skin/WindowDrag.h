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

// Dragging a borderless window by its background. Either the system moves
// the window (pressForSystemMove) or the window follows the pointer itself:
// a press stores the press point and moves while the drag is under way move
// the window. Any release ends either kind.
class WindowDrag {
public:
    void press(QPointF point);
    void pressForSystemMove() { systemMove_ = true; }
    void release();

    // The window follows the pointer itself.
    bool canDrag() const { return canDrag_; }
    bool systemMove() const { return systemMove_; }
    // A drag of either kind is under way: it holds the pointer.
    bool active() const { return canDrag_ || systemMove_; }
    QPoint pressPoint() const { return pressPoint_; }

private:
    bool canDrag_ = false;
    bool systemMove_ = false;
    QPoint pressPoint_;
};

}  // namespace arvenhold::skin
