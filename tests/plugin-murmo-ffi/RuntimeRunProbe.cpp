// ONNX Runtime allocates inside its own runs (its execution frame and its
// kernels' bookkeeping) and has no call that avoids it, so the allocations a
// run makes there are counted apart. The library reaches the runtime's C API
// only through OrtGetApiBase: this program's definition, which the library
// binds to, hands out the runtime's function table with Run and
// RunWithBinding wrapped in a RuntimeRunScope.
#include <dlfcn.h>
#include <onnxruntime_c_api.h>

#include <cstdint>

#include "tests/plugin-murmo-ffi/AllocationCounter.h"

namespace {

using RunFunction = decltype(OrtApi::Run);
using RunWithBindingFunction = decltype(OrtApi::RunWithBinding);

RunFunction runtimeRun = nullptr;
RunWithBindingFunction runtimeRunWithBinding = nullptr;
const OrtApiBase* runtimeBase = nullptr;

OrtStatus* ORT_API_CALL countedRun(OrtSession* session, const OrtRunOptions* runOptions,
                                   const char* const* inputNames, const OrtValue* const* inputs, size_t inputCount,
                                   const char* const* outputNames, size_t outputCount,
                                   OrtValue** outputs) NO_EXCEPTION {
    const allocation_counter::RuntimeRunScope inside;
    return runtimeRun(session, runOptions, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
}

OrtStatus* ORT_API_CALL countedRunWithBinding(OrtSession* session, const OrtRunOptions* runOptions,
                                              const OrtIoBinding* binding) NO_EXCEPTION {
    const allocation_counter::RuntimeRunScope inside;
    return runtimeRunWithBinding(session, runOptions, binding);
}

const OrtApi* ORT_API_CALL wrappedApi(uint32_t version) NO_EXCEPTION {
    const OrtApi* api = runtimeBase->GetApi(version);
    if (api == nullptr) {
        return nullptr;
    }
    static OrtApi wrapped = [api] {
        OrtApi table = *api;
        runtimeRun = table.Run;
        table.Run = countedRun;
        runtimeRunWithBinding = table.RunWithBinding;
        table.RunWithBinding = countedRunWithBinding;
        return table;
    }();
    return &wrapped;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrtApiBase* ORT_API_CALL OrtGetApiBase(void) NO_EXCEPTION {
    static const OrtApiBase base = [] {
        using GetApiBase = const OrtApiBase* (*)();
        // Called while the library loads, when the runtime it depends on is
        // already mapped.
        void* runtime = dlopen("libonnxruntime.so.1", RTLD_NOW | RTLD_NOLOAD);
        runtimeBase = reinterpret_cast<GetApiBase>(dlsym(runtime, "OrtGetApiBase"))();
        return OrtApiBase{wrappedApi, runtimeBase->GetVersionString};
    }();
    return &base;
}
