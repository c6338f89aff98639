#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

TEST(LibraryExports, LoadsAndReportsContractVersion) {
    void* library = dlopen(ORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using ContractVersion = std::uint32_t (*)();
    auto contractVersion = reinterpret_cast<ContractVersion>(dlsym(library, "orvane_contract_version"));
    ASSERT_NE(contractVersion, nullptr);
    EXPECT_EQ(contractVersion(), 30u);
    EXPECT_EQ(dlsym(library, "_ZN5Murmo13getCoreLoggerEv"), nullptr) << "engine symbols must stay hidden";
    dlclose(library);
}
