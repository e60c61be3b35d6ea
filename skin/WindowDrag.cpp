#include "skin/WindowDrag.h"

#include <cmath>

namespace arvenhold::skin {

std::int32_t truncatePixel(double coordinate) {
    // Keeps the low 32 bits of the 64-bit truncation (well defined since C++20).
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::trunc(coordinate)));
}

namespace {

// a - b + c on 32-bit signed integers, wrapping like the machine does.
std::int32_t wrappingStep(std::int32_t a, std::int32_t b, std::int32_t c) {
    const auto sum = static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b) + static_cast<std::uint32_t>(c);
    return static_cast<std::int32_t>(sum);
}

}  // namespace

QPoint dragTarget(QPoint topLeft, QPoint pressPoint, QPointF pointer) {
    return QPoint(wrappingStep(topLeft.x(), pressPoint.x(), truncatePixel(pointer.x())),
                  wrappingStep(topLeft.y(), pressPoint.y(), truncatePixel(pointer.y())));
}

void WindowDrag::release() {
    canDrag_ = false;
    systemMove_ = false;
}

void WindowDrag::press(QPointF point) {
    canDrag_ = true;
    systemMove_ = false;
    left_ = false;
    pressPoint_ = QPoint(truncatePixel(point.x()), truncatePixel(point.y()));
}

bool WindowDrag::leavesPressPoint(QPointF point) {
    if (!canDrag_ || left_) return false;
    left_ = QPoint(truncatePixel(point.x()), truncatePixel(point.y())) != pressPoint_;
    return left_;
}

void WindowDrag::handToSystem() {
    canDrag_ = false;
    systemMove_ = true;
}

}  // namespace arvenhold::skin
