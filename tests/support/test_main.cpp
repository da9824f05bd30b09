// The test programs' main. The tests assert number texts with a point, so the decimal separator
// is the point whatever the user's locale, and it is set again before every test: a test that
// sets the comma (support::ScopedSeparator) cannot leave it to the next one, whether the tests
// run one a process under ctest or the whole program at once.
#include "sysutils.h"

#include <gtest/gtest.h>

namespace {

class PointBeforeEveryTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { DecimalSeparator = '.'; }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    DecimalSeparator = '.'; // for the suites' own set-up, before their first test
    testing::UnitTest::GetInstance()->listeners().Append(new PointBeforeEveryTest);
    return RUN_ALL_TESTS();
}
