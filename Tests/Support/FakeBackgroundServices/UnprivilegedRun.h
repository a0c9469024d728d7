#pragma once

namespace TestSupport {

// For tests of what an ordinary user may not do: the superuser passes every permission check.
// Call it first in the test's SetUp. When the tests run as an ordinary user, it sets `ranElsewhere`
// false and the test goes on here. As the superuser it runs the same test again in a new process
// of this executable as the user "nobody", on a bus daemon that admits every user and with a
// temporary folder of that user's, reports that run's failures as this test's own, and sets
// `ranElsewhere` true: the caller then does nothing more. When no such run is possible (no user
// "nobody", or the executable out of its reach) the test is skipped with the reason.
void runAsUnprivilegedUser(bool &ranElsewhere);

// The fixture, its tests run that way: its own SetUp and TearDown run only where the test runs,
// and a test returns at once when `ranElsewhere`.
template<typename Fixture>
class UnprivilegedFixture : public Fixture
{
protected:
    void SetUp() override
    {
        runAsUnprivilegedUser(ranElsewhere);
        if (!ranElsewhere)
            Fixture::SetUp();
    }

    void TearDown() override
    {
        if (!ranElsewhere)
            Fixture::TearDown();
    }

    bool ranElsewhere = false;
};

} // namespace TestSupport
