#pragma once

namespace testutil {
// How long a wait for something that should happen may take: generous, because a loaded
// two-core machine running every program under the sanitizers is slow, and a wait that holds
// returns as soon as it does.
inline constexpr int kWaitMs = 15000;
}  // namespace testutil
