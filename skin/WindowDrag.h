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

// Dragging a borderless window by its background. A press stores the press
// point; the drag begins with the first move that leaves it, so a click that
// does not move the pointer never starts one. Then either the system moves
// the window (handToSystem) or the window follows the pointer itself. Any
// release ends either kind.
class WindowDrag {
public:
    void press(QPointF point);
    // True for the first move after the press whose whole pixel differs from
    // the press point: the moment to ask for the system's move.
    bool leavesPressPoint(QPointF point);
    // The system moves the window from now on until the release.
    void handToSystem();
    void release();

    // The window follows the pointer itself.
    bool canDrag() const { return canDrag_; }
    bool systemMove() const { return systemMove_; }
    // A press on the background or a drag of either kind is under way: it
    // holds the pointer.
    bool active() const { return canDrag_ || systemMove_; }
    QPoint pressPoint() const { return pressPoint_; }

private:
    bool canDrag_ = false;
    bool systemMove_ = false;
    bool left_ = false;
    QPoint pressPoint_;
};

}  // namespace arvenhold::skin
