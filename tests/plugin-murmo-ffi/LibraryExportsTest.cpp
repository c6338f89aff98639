/*
 * Checks that three sets of names agree: a fixed list of the interface, the library's defined
 * dynamic symbols as reported by nm, and the functions and arrays the preprocessed public header
 * declares. The fixed list also drives the count checks. The second test also loads the library
 * with dlopen and resolves each declared name in it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace {

// The fixed interface: 29 names spelled out, plus one future function per stem and result suffix.
std::set<std::string> expected_exports() {
    // Each object function except clone and free has a plain, a packed and a checksum form.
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
    // 4 stems times 12 suffixes add 48 names, so the full set holds 29 + 48 = 77.
    for (const char* stem : {"poll", "cancel", "complete", "free"}) {
        for (const char* suffix :
             {"u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64", "bytebuffer", "void"}) {
            names.insert(std::string("orvane_future_") + stem + "_" + suffix);
        }
    }
    return names;
}

// The names the library exports, without their version suffixes.
std::set<std::string> exported_names() {
    // ORVANE_LIBRARY_PATH must expand to a string literal, since it is joined to the adjacent
    // literals at compile time.
    const std::string command = "nm -D --defined-only \"" ORVANE_LIBRARY_PATH "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // On a failed popen the failure is recorded, the loop below is skipped and an empty set comes
    // back, so the equality checks fail too.
    EXPECT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        // Dropping the newline keeps it out of the name taken below.
        text.erase(text.find_last_not_of("\r\n") + 1);
        // nm prints the name last, after its address and type letter. With no space at all, npos +
        // 1 wraps to 0 and the whole line is taken as the name.
        const std::size_t name_start = text.find_last_of(' ');
        std::string name = text.substr(name_start + 1);
        // A name such as "orvane_bytebuffer_free@@V" keeps only "orvane_bytebuffer_free", so the
        // set compares against names without versions.
        if (const auto version = name.find('@'); version != std::string::npos) {
            name.resize(version);
        }
        exported.insert(name);
    }
    return exported;
}

// The functions and data the public header declares, read from its
// preprocessed text.
std::set<std::string> declared_names() {
    std::ifstream file(ORVANE_PREPROCESSED_HEADER);
    // A missing header is reported with its path, and an empty text then yields no names.
    EXPECT_TRUE(file.good()) << ORVANE_PREPROCESSED_HEADER;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Matches an orvane_ or META_ identifier directly followed by "(" for a function or "[" for an
    // array. For example, "orvane_bytebuffer_free (" gives "orvane_bytebuffer_free". The \b stops
    // a match inside a longer identifier.
    const std::regex declaration(R"(\b(orvane_\w+|META_\w+)\s*[(\[])");
    std::set<std::string> names;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), declaration); match != std::sregex_iterator();
         ++match) {
        // Group 1 is the bare name. The set removes names the header mentions more than once.
        names.insert((*match)[1]);
    }
    return names;
}

TEST(LibraryExports, ExactlyTheInterfaceIsExported) {
    const std::set<std::string> expected = expected_exports();
    // Pins the size of the list itself, so an edit that drops or duplicates a name shows up here.
    EXPECT_EQ(expected.size(), 77u);
    EXPECT_EQ(exported_names(), expected);
}

// Every declaration of the public header resolves in the built library, and
// the header declares every export. Its signatures are checked where the
// library's own definitions are compiled against it.
TEST(LibraryExports, ThePublicHeaderDeclaresExactlyTheExports) {
    // RTLD_NOW makes loading fail when any undefined reference of the library cannot be bound.
    // RTLD_NODELETE keeps it mapped after dlclose.
    void* library = dlopen(ORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    const std::set<std::string> declared = declared_names();
    for (const std::string& name : declared) {
        // The name is streamed with the failure, so each unresolved declaration is named.
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    }
    dlclose(library);
    EXPECT_EQ(declared.size(), 77u);
    // Both directions together: no declaration without an export, and no export without a
    // declaration.
    EXPECT_EQ(declared, exported_names());
}

}  // namespace
