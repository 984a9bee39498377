// Cab-signal ATC: signal codes become speed limits with brake demands and a stop pattern.
#pragma once

namespace tovrin {

struct Atc {
    // 0 none, 1 half brake, 2 full service brake, 3 emergency brake.
    int brakeDemand = 0;
    int selection1Lamp = 0;  // panel 195
    int selection2Lamp = 0;  // panel 196
};

}  // namespace tovrin
