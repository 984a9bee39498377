// libFuzzer target: any byte string is the text of an Ats.ini.
#include <cstdio>
#include <cstdlib>

#include "profile_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = tovrin::fuzz::runProfileScript(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "Ats.ini reader: %s", failure.c_str());
        std::abort();
    }
    return 0;
}
