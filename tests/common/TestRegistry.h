#pragma once
// Lets every test class of a folder register itself, so that one executable per
// folder runs them all without a hand-kept list.
#include <QtTest/QtTest>
#include <functional>
#include <vector>

namespace ziv::test {

struct RegisteredTest {
    const char* name;
    std::function<int(int, char**)> run;
};

inline std::vector<RegisteredTest>& registry()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

inline int registerTest(const char* name, std::function<int(int, char**)> run)
{
    registry().push_back({name, std::move(run)});
    return 0;
}

} // namespace ziv::test

#define ZIV_TEST(Class)                                                                                                \
    static const int ziv_registered_##Class = ::ziv::test::registerTest(#Class, [](int argc, char** argv) {            \
        Class t;                                                                                                       \
        return QTest::qExec(&t, argc, argv);                                                                           \
    });
