// Ownership of components and string lists with objects.
#include "classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends its id to the shared log when destroyed, so the log gives the order of destruction; the
// log must outlive every Tracked.
struct Tracked : TComponent {
    Tracked(TComponent* owner, std::vector<int>& log, int id)
        : TComponent(owner), log_(log), id_(id) {}
    ~Tracked() override { log_.push_back(id_); }
    std::vector<int>& log_;
    int id_;
};

TEST(VclTComponent, OwnerDestroysItsComponentsLastMadeFirst) {
    std::vector<int> log;
    auto* owner = new Tracked(nullptr, log, 0);
    new Tracked(owner, log, 1);
    auto* two = new Tracked(owner, log, 2);
    new Tracked(two, log, 3);
    auto* four = new Tracked(owner, log, 4);
    delete four; // leaves its owner's list
    EXPECT_EQ(owner->ComponentCount(), 2);
    // 0 holds 1, 2 and 4, and 2 holds 3; the owner's own destructor logs 0 first, then its
    // components go newest first: 2, which takes 3 with it, then 1.
    delete owner;
    EXPECT_EQ(log, (std::vector<int>{4, 0, 2, 3, 1}));
}

TEST(VclTComponent, InsertComponentMovesOwnership) {
    std::vector<int> log;
    Tracked a(nullptr, log, 1), b(nullptr, log, 2);
    auto* c = new Tracked(&a, log, 3);
    b.InsertComponent(c);
    EXPECT_EQ(a.ComponentCount(), 0);
    EXPECT_EQ(c->Owner(), &b);
    // After the move a owns nothing, so index 0 is out of range.
    EXPECT_THROW(a.Components(0), EStringListError);
}

TEST(VclTStrings, KeepsObjectsWithTheirStrings) {
    TStringList list;
    TObject a, b;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.AddObject("300/12.345", &a);
    list.Add("600/1.000");
    list.InsertObject(1, "450/0.500", &b);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Objects(1), &b);
    EXPECT_EQ(list.Objects(2), nullptr);
    EXPECT_EQ(list.IndexOfObject(&a), 0);
    list.Delete(0);
    EXPECT_EQ(list[0], "450/0.500");
    EXPECT_EQ(list.Objects(0), &b);
    EXPECT_EQ(changes, 4);
    // AddObject, Add, InsertObject and Delete each signalled once; the calls below that throw
    // change nothing and signal nothing, so the count after the update is 5.
    EXPECT_THROW(list.Strings(5), EStringListError);
    EXPECT_THROW(list.Insert(9, "x"), EStringListError);

    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    list.EndUpdate();
    EXPECT_EQ(changes, 5); // once for the whole update

    // Both CRLF and LF end a line; Text joins with LF and ends the last line with one too.
    list.SetText("one\r\ntwo\nthree");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(), "one\ntwo\nthree\n");
}

} // namespace
