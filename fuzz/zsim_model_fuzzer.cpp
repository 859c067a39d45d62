// zsim's model files: any bytes are loaded into a program or answered with one diagnostic, never a crash;
// a program that loads names its units as the server does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/zsim/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(input), size);
    const zsim::LoadResult loaded = zsim::LoadModel(bytes, "fuzz.zem");
    if (!loaded.program) {
        if (loaded.error.Text().empty()) std::abort();
        return 0;
    }
    for (const zsim::Unit* unit : loaded.program->Units()) {
        if (unit->Signature().rfind("L$Ruvano/", 0) != 0) std::abort();
        if (loaded.program->FindUnit(unit->Id()) != unit) std::abort();
    }
    return 0;
}
