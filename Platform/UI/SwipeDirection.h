#pragma once

namespace platform {

// Which way a finger swept across a view.
enum class SwipeDirection { Left, Right };

}  // namespace platform
