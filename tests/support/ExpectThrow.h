#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace MURMO::TEST {

// Runs action and checks that it throws exactly the class E (not a subclass)
// with exactly the given text.
template <typename E, typename Action>
void expectThrowExactly(Action&& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    } catch (const E& error) {
        EXPECT_EQ(typeid(error), typeid(E)) << "thrown a subclass of the expected class";
        EXPECT_EQ(std::string(error.what()), message);
    }
}

}  // namespace MURMO::TEST
