/*
 * Tests the sounder table ChirpDB: loading lines of period, chirptime, two more numbers and a
 * name, from a stream or from Sounders.txt in the current directory, and looking a name up by
 * period and measured chirptime. Helpers build a table from text, read its entries through
 * ChirpDBTestAccess, and call Lookup into a prefilled buffer. File tests run in a fresh temporary
 * folder, and the file-type cases load in a forked child under an alarm so that a blocking read
 * ends only the child. The lookup cases show a match within 1.0 of a listed chirptime, measured
 * around the period, with the earlier line winning, and period 720 answering "US Navy" even where
 * a line lists another name.
 */
#include "ChirpDPU.h"
#include "dp_access.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One entry as a test expects it; the name is compared as a std::string, so trailing spaces and
// tabs count.
struct Expected {
    int period;
    float chirptime;
    std::string name;
};

// Compares in order with exact float equality, which holds because the expected values such as
// 12.5 and 100.25 are exact in binary.
void ExpectEntries(const ChirpDB& db, const std::vector<Expected>& expected) {
    const auto& got = ChirpDBTestAccess::Entries(db);
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Period, expected[i].period);
        EXPECT_EQ(got[i].Chirptime, expected[i].chirptime);
        EXPECT_EQ(std::string(got[i].Name), expected[i].name);
    }
}

// Reads from a string stream into a new, empty table, with no file involved.
ChirpDB FromText(const std::string& text) {
    ChirpDB db;
    std::istringstream in(text);
    db.Load(in);
    return db;
}

std::string Lookup(const ChirpDB& db, int period, float chirptime) {
    // Forty bytes fit the longest accepted name, 39 characters, plus its terminator.
    char out[40];
    // With 'x' everywhere, the string built from out matches only when Lookup wrote its own
    // terminator, not when a stray zero happened to end it.
    std::memset(out, 'x', sizeof out);
    const char* r = db.Lookup(period, chirptime, out);
    // Lookup must hand back the buffer it was given.
    EXPECT_EQ(r, out);
    return out;
}

// Runs the test in a fresh empty folder, as the program's current directory.
class InFolder : public ::testing::Test {
protected:
    // Load() with no stream reads Sounders.txt relative to the current directory, so each test
    // moves into its own folder first.
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    // The previous directory is restored before temp_ is destroyed, so the process never sits
    // inside a deleted folder.
    void TearDown() override { fs::current_path(old_); }
    // Declared before dir_ because members are initialized in declaration order, and dir_ is taken
    // from temp_.
    support::TempDir temp_{"dp-sounders-"};
    fs::path old_, dir_ = temp_.Path();
};

using SounderFile = InFolder;

TEST_F(SounderFile, FormatCases) {
    fs::copy_file(fs::path(IONARVO_TEST_DATA) / "dp" / "Sounders.txt", dir_ / "Sounders.txt");
    ChirpDB db;
    db.Load();
    // Inner and trailing spaces stay in a name, a 39-character name fits, negative chirptimes and
    // a zero period are kept, and a last line without a line end is still read.
    ExpectEntries(db, {
                          {300, 12.5f, "Alpha"},
                          {600, 100.25f, "Bravo  Station  "},
                          {314, 0.0f, "Name of thirty-nine characters, exactly"},
                          {450, -5.0f, "Negative chirptime"},
                          {0, 400.0f, "Zero period"},
                          {346, 2.0f, "Edge"},
                          {720, 5.0f, "Listed Navy"},
                          {600, 100.75f, "Bravo Twin"},
                          {1800, 3.5f, "Last line without end"},
                      });
    // The table lists 720 as "Listed Navy", yet the lookup answers "US Navy".
    EXPECT_EQ(Lookup(db, 720, 5.0f), "US Navy");
    // 100.5 lies 0.25 from both Bravo lines (100.25 and 100.75); the earlier line wins.
    EXPECT_EQ(Lookup(db, 600, 100.5f), "Bravo  Station  ");
}

TEST_F(SounderFile, MissingOrUnreadableLeavesItEmpty) {
    ChirpDB db;
    db.Load();
    EXPECT_TRUE(ChirpDBTestAccess::Entries(db).empty());
    EXPECT_EQ(Lookup(db, 300, 12.5f), "Unknown");
    // With nothing loaded, period 720 still gives "US Navy", so that answer does not come from the
    // table.
    EXPECT_EQ(Lookup(db, 720, 0.0f), "US Navy");

    fs::create_directory(dir_ / "Sounders.txt"); // opens, but cannot be read
    // Loading again into the same table, from a directory that cannot be read as text, adds
    // nothing.
    db.Load();
    EXPECT_TRUE(ChirpDBTestAccess::Entries(db).empty());
}

TEST_F(SounderFile, WrittenByNotepadWithAByteOrderMark) {
    support::Spit(dir_ / "Sounders.txt", "\xEF\xBB\xBF"
                                         "300 12.5 0 0 Alpha\r\n600 100.25 0 0 Bravo\r\n");
    ChirpDB db;
    db.Load();
    ExpectEntries(db, {{300, 12.5f, "Alpha"}, {600, 100.25f, "Bravo"}});
}

// Loads in a child process that a hang cannot outlast; the entries it found, or -1 when it hung.
int EntriesLoadedWithin(unsigned seconds) {
    // Loading runs in a forked child, so a read that never returns is ended by the alarm and not
    // by the test's own timeout.
    const pid_t child = fork();
    if (child == 0) {
        // alarm's default action kills the child, which leaves WIFEXITED false and makes the
        // function return -1.
        alarm(seconds);
        ChirpDB db;
        db.Load();
        // The count is capped at 100 because an exit status only carries its low eight bits; _exit
        // skips the test framework's exit handlers in the child.
        _exit(static_cast<int>(std::min<std::size_t>(ChirpDBTestAccess::Entries(db).size(), 100)));
    }
    int status = 0;
    // -2 marks a fork or waitpid failure, kept apart from -1 for a hang.
    if (child < 0 || waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SounderFile, OnlyARegularFileIsRead) {
    // Each would hold the start-up for ever if it were read as a file.
    const fs::path name = dir_ / "Sounders.txt", real = dir_ / "real.txt";
    // The one well-formed line, which the link-to-a-regular-file case expects to load as its
    // single entry.
    support::Spit(real, "300 1 0 0 A\n");
    struct Case {
        const char* what;
        std::function<void()> make;
        int entries;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }, 0},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", name); }, 0},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
             fs::create_symlink(dir_ / "fifo", name);
         },
         0},
        {"a dangling link", [&] { fs::create_symlink(dir_ / "gone", name); }, 0},
        {"a link to a regular file", [&] { fs::create_symlink(real, name); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Ten seconds bounds each case; a FIFO with no writer or /dev/zero would otherwise stall
        // the load.
        EXPECT_EQ(EntriesLoadedWithin(10), c.entries);
        // Both paths are removed so the next case's mkfifo or create_symlink does not meet an
        // existing name; removing a path that does not exist is not an error.
        fs::remove(name);
        fs::remove(dir_ / "fifo");
    }
}

TEST_F(SounderFile, EmptyOrCommentsOnly) {
    // No text, lines starting with ';', and blank lines with either line end all give no entries.
    for (const char* text : {"", ";only\n;comments\r\n;here", "\n\n\r\n"}) {
        support::Spit(dir_ / "Sounders.txt", text);
        ChirpDB db;
        db.Load();
        EXPECT_TRUE(ChirpDBTestAccess::Entries(db).empty()) << text;
    }
}

TEST(SounderText, LineEndsAndBytes) {
    struct Case {
        std::string text;
        std::vector<Expected> entries;
    };
    // 66 spaces plus the 14 characters of "346 2 0 0 Edge" make exactly 80 characters, the longest
    // accepted line; n81 is one longer.
    const std::string n80 = std::string(66, ' ') + "346 2 0 0 Edge";
    const std::string n81 = " " + n80;
    // Fields are read the way stream extraction reads them, so "300.5 1 0 0 Point" gives period
    // 300, chirptime .5, then 1 and 0 as the two numbers and "0 Point" as the name; leading
    // whitespace before a name is skipped while its tabs and trailing tab are kept.
    const Case cases[] = {
        {"300 1 0 0 A\r\n", {{300, 1, "A"}}},
        {"300 1 0 0 A\n", {{300, 1, "A"}}},
        {"300 1 0 0 A", {{300, 1, "A"}}},
        {"300 1 0 0 A\r", {{300, 1, "A"}}},
        // A NUL ends the line's text.
        {std::string("300 1 0 0 A\0B\n", 14), {{300, 1, "A"}}},
        {std::string("300 1 0 0 \0B\n600 2 0 0 C\n", 25), {{600, 2, "C"}}},
        // An overlong line is dropped whole and reading goes on.
        {n81 + "\n" + n80, {{346, 2, "Edge"}}},
        {std::string(5000, 'x') + "\n300 1 0 0 After", {{300, 1, "After"}}},
        {n80 + "\r\r\r\n", {{346, 2, "Edge"}}},
        // Numbers as stream input reads them.
        {"+300 1.5e1 .5 -0 Exp\n", {{300, 15, "Exp"}}},
        {"300 1 0 0x10 Hex\n", {{300, 1, "x10 Hex"}}},
        {"300 1 0 2name\n", {{300, 1, "name"}}},
        // The longest well-formed number: an "e" that starts no exponent begins the name.
        {"300 1 0 4east\n", {{300, 1, "east"}}},
        {"300 12.5 1 2.0east X\n", {{300, 12.5f, "east X"}}},
        {"300 12.5 1 2.0East X\n", {{300, 12.5f, "East X"}}},
        {"300 12.5 1 2.0E X\n", {{300, 12.5f, "E X"}}},
        {"300 12.5 1 2.e+ X\n", {{300, 12.5f, "e+ X"}}},
        {"300 12.5 1 2e-east\n", {{300, 12.5f, "e-east"}}},
        {"300 12.5 1 2e5east\n", {{300, 12.5f, "east"}}},
        {"300 12.5 1 2.5e-1e1 X\n", {{300, 12.5f, "e1 X"}}},
        {"300 12.5 1 2.5.5 X\n", {{300, 12.5f, ".5 X"}}},
        {"300 1.25e1east 1 2 X\n", {}}, // then "east" stands where a number must
        {"300 1e 0 0 X\n", {}},
        {"300 1 0 .east\n", {}},
        {"300 1 0 +east\n", {}},
        {"300 1 0 1e99 Big\n", {}}, // out of a float's range, as stream input refuses it
        {"300.5 1 0 0 Point\n", {{300, 0.5f, "0 Point"}}},
        {"300 nan 0 0 NaN\n300 inf 0 0 Inf\n", {}},
        {"300 1 0 0 \t tabbed\tname\t\n", {{300, 1, "tabbed\tname\t"}}},
        {"\x01\xff\x80 binary\n\xfe\xfe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a fresh table, so no entries carry over between cases.
        ExpectEntries(FromText(c.text), c.entries);
    }
}

TEST(SounderText, ByteOrderMarkAtTheStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string n80 = std::string(66, ' ') + "346 2 0 0 Edge";
    struct Case {
        std::string text;
        std::vector<Expected> entries;
    };
    // Two marks leave the second in front of the first line, so that line does not start with a
    // number and is dropped; a partial mark does the same, and a mark inside a name is kept as
    // bytes of the name.
    const Case cases[] = {
        {bom + "300 1 0 0 A\r\n600 2 0 0 B\r\n", {{300, 1, "A"}, {600, 2, "B"}}},
        {bom + "300 1 0 0 A", {{300, 1, "A"}}},
        {bom + ";comment\n300 1 0 0 A\n", {{300, 1, "A"}}},
        {bom + n80 + "\n", {{346, 2, "Edge"}}}, // the mark does not count towards the 80
        {bom + " " + n80 + "\n300 1 0 0 A\n", {{300, 1, "A"}}},
        {bom, {}},
        {bom + "\r\n", {}},
        // Only one mark, only at the start, only whole.
        {bom + bom + "300 1 0 0 A\n600 2 0 0 B\n", {{600, 2, "B"}}},
        {"300 1 0 0 A\n" + bom + "600 2 0 0 B\n", {{300, 1, "A"}}},
        {"\xEF\xBB"
         "300 1 0 0 A\n600 2 0 0 B\n",
         {{600, 2, "B"}}},
        {"300 1 0 0 " + bom + "A\n", {{300, 1, bom + "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectEntries(FromText(c.text), c.entries);
    }
}

TEST(SounderText, NameLengthLimit) {
    const std::string n39(39, 'n');
    // Exactly 39 characters load; a 40th character, even a space, drops the whole line.
    ExpectEntries(FromText("300 1 0 0 " + n39), {{300, 1, n39}});
    ExpectEntries(FromText("300 1 0 0 " + n39 + "n"), {});
    ExpectEntries(FromText("300 1 0 0 " + n39 + " "), {});
}

TEST(SounderText, AppendsAcrossLoads) {
    ChirpDB db = FromText("300 1 0 0 A\n");
    std::istringstream more("600 2 0 0 B\n");
    // A second Load appends to what is already held rather than replacing it.
    db.Load(more);
    ExpectEntries(db, {{300, 1, "A"}, {600, 2, "B"}});
}

TEST(SounderLookup, Cases) {
    const ChirpDB db = FromText("720 5 0 0 Listed Navy\n"
                                "300 12.5 0 0 Alpha\n"
                                "300 13.2 0 0 Alpha Twin\n"
                                "300 299.9 0 0 Late\n"
                                "600 0.4 0 0 Early\n"
                                "301 0 0 0 Odd\n");
    struct Case {
        int period;
        float chirptime;
        const char* name;
    };
    // Distances wrap around the period: for period 300, 0.3 minus 299.9 is -299.6, and adding 300
    // gives 0.4, within 1.0 of Late; for 301, 150.5 stays 150.5 away either way.
    const Case cases[] = {
        {720, 5.0f, "US Navy"},   {720, 123.0f, "US Navy"},    {300, 12.5f, "Alpha"},
        {300, 13.5f, "Alpha"}, // exactly 1.0 away: still Alpha, the earlier line
        {300, 11.5f, "Alpha"},    {300, 13.75f, "Alpha Twin"}, // 1.25 from Alpha
        {300, 14.25f, "Unknown"}, {300, 0.3f, "Late"},         // -299.6 wrapped to 0.4
        {600, 599.8f, "Early"},                                // 599.4 wrapped to -0.6
        {600, 1.5f, "Unknown"},   {301, 300.5f, "Odd"},        // 300.5 wrapped to -0.5
        {301, 150.5f, "Unknown"},                              // wrapped to -150.5
        {900, 12.5f, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lookup(db, c.period, c.chirptime), c.name) << c.period << " " << c.chirptime;
}

TEST(SounderLookup, ListedAndMeasuredNearThePeriodStart) {
    const ChirpDB db = FromText("300 0.4 0 0 Early\n");
    // 299.8 minus 0.4 is 299.4; subtracting the period 300 gives -0.6, within 1.0.
    EXPECT_EQ(Lookup(db, 300, 299.8f), "Early");
    const ChirpDB late = FromText("300 299.9 0 0 Late\n");
    EXPECT_EQ(Lookup(late, 300, 0.3f), "Late");
    // 1.0 minus 299.9 is -298.9, which wraps to 1.1, just beyond 1.0.
    EXPECT_EQ(Lookup(late, 300, 1.0f), "Unknown");
}

TEST(SounderGlobals, StartsEmpty) {
    // Relies on nothing in this test binary loading the global table before this test runs.
    EXPECT_TRUE(ChirpDBTestAccess::Entries(TheChirpDB).empty());
    EXPECT_EQ(Lookup(TheChirpDB, 300, 1.0f), "Unknown");
}

} // namespace
