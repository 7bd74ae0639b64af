// The model loader on any model bytes inside a whole model file: a refusal or a model whose
// predictions are probabilities, never a crash or a hang.
#include <dlfcn.h>

#include "model_harness.h"

// XGBoost allocates and frees large buffers for every model it loads; behind the default quarantine
// of freed memory each one faults in fresh pages, which costs more than the rest of a run.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // XGBoost's OpenMP teams: one thread, as the program predicts one race at a time (a team of
    // idle threads per call costs more than the loader itself). Called through the library
    // XGBoost brought along, so nothing here links OpenMP.
    if (auto set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::ModelFile(apfuzz::AsBytes(data, size));
    return 0;
}
