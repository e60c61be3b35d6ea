#pragma once

namespace arvenhold::core {

// Inside a catch block: whether the exception being handled is one of
// `Kinds` (or derives from one). Any thread; throws nothing.
template <class Kind, class... Others>
bool handlingOneOf() noexcept {
    try {
        throw;
    } catch (const Kind&) {
        return true;
    } catch (...) {
        if constexpr (sizeof...(Others) > 0)
            return handlingOneOf<Others...>();
        else
            return false;
    }
}

}  // namespace arvenhold::core
