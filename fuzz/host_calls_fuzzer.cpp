// libFuzzer target: any byte string is a run of host calls; a frame whose outputs leave their
// domains stops the fuzzer with the description, as a sanitizer report would.
#include <cstdio>
#include <cstdlib>

#include "host_call_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = tovrin::fuzz::runHostCallScript(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "output out of its domain, %s", failure.c_str());
        std::abort();
    }
    return 0;
}
