// What the simulated recorder tells the person running it: `vro simulate`
// prints every accepted remote start (S 106) with its repeat flag, so that
// a series can be followed run by run.
#pragma once

#include <functional>

namespace vro::sim {

// Called with the repeat flag of every accepted S 106; empty: nobody
// listens. Set before the simulator starts serving.
void SetRemoteStartNotice(std::function<void(int repeat)> notice);

} // namespace vro::sim
