#pragma once

#include <utility>

namespace MURMO {

// Turns a function object into a supplier interface.
template <typename Interface, typename Function>
class InheritedLambdaForSupplier : public Interface {
public:
    explicit InheritedLambdaForSupplier(Function function) : function(std::move(function)) {}
    auto operator()() -> decltype(std::declval<Interface&>()()) override { return function(); }

private:
    Function function;
};

// Turns a function object into a result-handler interface taking Argument&.
template <typename Interface, typename Argument, typename Function>
class InheritedLambdaForHandler : public Interface {
public:
    explicit InheritedLambdaForHandler(Function function) : function(std::move(function)) {}
    void operator()(Argument& argument) override { function(argument); }

private:
    Function function;
};

}  // namespace MURMO
