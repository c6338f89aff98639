#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::set<std::string> expected_exports() {
    std::set<std::string> names = {
        "orvane_fn_constructor_murmotarnfilter_new",
        "orvane_fn_method_murmotarnfilter_process",
        "orvane_fn_method_murmotarnfilter_set_noise_suppression_level",
        "orvane_fn_method_murmotarnfilter_close_session",
        "orvane_fn_clone_murmotarnfilter",
        "orvane_fn_free_murmotarnfilter",
        "orvane_packed_fn_constructor_murmotarnfilter_new",
        "orvane_packed_fn_method_murmotarnfilter_process",
        "orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level",
        "orvane_packed_fn_method_murmotarnfilter_close_session",
        "orvane_checksum_constructor_murmotarnfilter_new",
        "orvane_checksum_method_murmotarnfilter_process",
        "orvane_checksum_method_murmotarnfilter_set_noise_suppression_level",
        "orvane_checksum_method_murmotarnfilter_close_session",
        "orvane_contract_version",
        "orvane_bytebuffer_alloc",
        "orvane_bytebuffer_from_bytes",
        "orvane_bytebuffer_free",
        "orvane_bytebuffer_reserve",
        "META_NAMESPACE_ORVANE",
        "META_ORVANE_INTERFACE_MURMOTARNFILTER",
        "META_ORVANE_CONSTRUCTOR_MURMOTARNFILTER_NEW",
        "META_ORVANE_METHOD_MURMOTARNFILTER_PROCESS",
        "META_ORVANE_METHOD_MURMOTARNFILTER_SET_NOISE_SUPPRESSION_LEVEL",
        "META_ORVANE_METHOD_MURMOTARNFILTER_CLOSE_SESSION",
        "META_ORVANE_RECORD_MURMOTARNFILTERSETTINGS",
        "META_ORVANE_RECORD_NATIVEINT16BUFFERMUT",
        "META_ORVANE_ENUM_TARNMODE",
        "META_ORVANE_ERROR_FILTERERROR",
    };
    for (const char* stem : {"poll", "cancel", "complete", "free"}) {
        for (const char* suffix :
             {"u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64", "bytebuffer", "void"}) {
            names.insert(std::string("orvane_future_") + stem + "_" + suffix);
        }
    }
    return names;
}

TEST(LibraryExports, ExactlyTheInterfaceIsExported) {
    const std::string command = "nm -D --defined-only \"" ORVANE_LIBRARY_PATH "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        text.erase(text.find_last_not_of("\r\n") + 1);
        const std::size_t name_start = text.find_last_of(' ');
        std::string name = text.substr(name_start + 1);
        if (const auto version = name.find('@'); version != std::string::npos) {
            name.resize(version);
        }
        exported.insert(name);
    }
    const std::set<std::string> expected = expected_exports();
    EXPECT_EQ(expected.size(), 77u);
    EXPECT_EQ(exported, expected);
}

}  // namespace
