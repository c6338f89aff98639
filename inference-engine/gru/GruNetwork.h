#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace MURMO::INFER::GRU {

// A network class's name, given as a template argument.
template <std::size_t N>
struct NetworkName {
    constexpr NetworkName(const char (&name)[N]) { std::copy_n(name, N, text); }

    char text[N];
};

// One stream's network of a GRU kind over a shared runtime: Base holds the
// stream's buffers and tensor records, Runtime the model, and the network
// adds the stream's workspace, made once, so that a step allocates nothing.
// Name is the class name that the network's messages carry.
template <class Base, class Runtime, NetworkName Name>
class GruNetwork final : public Base {
public:
    // Fails an assertion "<Name>::<Name>: runtimeNetworkPtr is nullptr" when
    // runtimeNetworkPtr is empty.
    explicit GruNetwork(const std::shared_ptr<Runtime>& runtimeNetworkPtr)
        : Base(Name.text, runtimeNetworkPtr.get()), runtime(runtimeNetworkPtr), workspace(runtime->makeWorkspace()) {}

    // One step on the stream's buffers; throws what the runtime throws.
    void infer() override { this->runStep(*runtime, workspace); }

private:
    std::shared_ptr<Runtime> runtime;
    typename Runtime::Workspace workspace;
};

}  // namespace MURMO::INFER::GRU
