// ATO: drives the train under the ATC between door closing and the next stop.
#pragma once

namespace tovrin {

struct Ato {
    bool armed = false;
    // Positive: a power notch; negative: the negated brake notch; 0: nothing.
    int notch = 0;
};

}  // namespace tovrin
