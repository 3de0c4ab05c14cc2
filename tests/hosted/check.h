// A small test harness for the hosted programs: tests register themselves in
// a group, checks report file and line and carry on, and the program's exit
// code says whether every check of the chosen group passed.
#pragma once

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace hosted {

struct TestEntry {
    const char* group;
    const char* name;
    void (*run)();
};

inline std::vector<TestEntry>& registry() {
    static std::vector<TestEntry> tests;
    return tests;
}

inline int& failures() {
    static int count = 0;
    return count;
}

struct Registrar {
    Registrar(const char* group, const char* name, void (*run)()) { registry().push_back({group, name, run}); }
};

inline void fail(const char* file, int line, const std::string& what) {
    ++failures();
    std::printf("  FAILED %s:%d: %s\n", file, line, what.c_str());
}

template <typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* file, int line, const char* text,
                const std::string& context) {
    if (actual == expected) return;
    std::ostringstream out;
    out << text << ": got " << actual << ", expected " << expected;
    if (!context.empty()) out << " (" << context << ")";
    fail(file, line, out.str());
}

// Runs the tests of one group (all groups when none is named).
inline int runTests(int argc, char** argv) {
    const char* group = argc > 1 ? argv[1] : nullptr;
    int ran = 0;
    for (const TestEntry& test : registry()) {
        if (group != nullptr && std::strcmp(group, test.group) != 0) continue;
        const int before = failures();
        test.run();
        ++ran;
        std::printf("%s %s.%s\n", failures() == before ? "ok    " : "FAILED", test.group, test.name);
    }
    std::printf("%d tests, %d failed checks\n", ran, failures());
    std::fflush(stdout);
    return ran > 0 && failures() == 0 ? 0 : 1;
}

}  // namespace hosted

#define HOSTED_TEST(group, name)                                              \
    static void group##_##name();                                             \
    static hosted::Registrar group##_##name##_registrar(#group, #name, group##_##name); \
    static void group##_##name()

#define CHECK(condition) \
    ((condition) ? (void)0 : hosted::fail(__FILE__, __LINE__, #condition))
#define CHECK_WHY(condition, why) \
    ((condition) ? (void)0 : hosted::fail(__FILE__, __LINE__, std::string(#condition) + " (" + (why) + ")"))
#define CHECK_EQ(actual, expected) hosted::checkEqual((actual), (expected), __FILE__, __LINE__, #actual, "")
#define CHECK_EQ_WHY(actual, expected, why) \
    hosted::checkEqual((actual), (expected), __FILE__, __LINE__, #actual, (why))
