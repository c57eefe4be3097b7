/*
 * Tests an ordered list of strings and its two text forms: lines, and a single comma-separated
 * line with quotes. Tables of cases drive the conversions; for the comma form one table is used
 * for writing and for reading back, and a second holds input that is only read. Comparing whole
 * item vectors catches lost or added empty items, where the two forms differ most.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace string_list_test {

namespace {

using Items = std::vector<std::string>;

kx9::StringList ListOf(const Items& items) {
    kx9::StringList list;
    for (const std::string& s : items)
        list.Add(s);
    return list;
}

TEST(StringList, AddInsertDeleteAndIndex) {
    kx9::StringList list;
    EXPECT_TRUE(list.Empty());
    list.Add("b");
    list.Insert(0, "a");
    // An index equal to the count appends: 2 is accepted with two items here, while 3 is refused
    // below when the list again holds two.
    list.Insert(2, "c");
    EXPECT_EQ(list.Items(), (Items{"a", "b", "c"}));
    list.Delete(1);
    EXPECT_EQ(list.Items(), (Items{"a", "c"}));
    // The search ignores case, so "C" finds "c".
    EXPECT_EQ(list.IndexOf("C"), 1);
    EXPECT_EQ(list.IndexOf("b"), -1);
    list[0] = "z";
    EXPECT_EQ(list[0], "z");
    EXPECT_THROW(list.Delete(2), std::out_of_range);
    EXPECT_THROW(list.Insert(3, "x"), std::out_of_range);
    EXPECT_THROW(static_cast<void>(list[-1]), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

struct TextCase {
    const char* text;
    Items lines;
};

class StringListSetText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StringListSetText, SplitsAtLineEnds) {
    // The list starts with an item so that a SetText that appended would show.
    kx9::StringList list = ListOf({"old"});
    list.SetText(GetParam().text);
    EXPECT_EQ(list.Items(), GetParam().lines);
}

// CR LF, a lone CR and a lone LF each end one line. So "\n\r" is two ends with an empty line
// between them, and in "a\r\r\nb" the first CR ends "a" and the CR LF ends an empty line. An end
// at the very end of the text opens no further line, and blanks are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringListSetText,
    ::testing::Values(TextCase{"", {}}, TextCase{"a", {"a"}}, TextCase{"a\r\nb", {"a", "b"}},
                      TextCase{"a\nb\n", {"a", "b"}}, TextCase{"a\rb\r", {"a", "b"}},
                      TextCase{"a\r\n\r\nb", {"a", "", "b"}}, TextCase{"\r\n", {""}},
                      TextCase{"a\n\rb", {"a", "", "b"}}, TextCase{"a\r\r\nb", {"a", "", "b"}},
                      TextCase{" x , y ", {" x , y "}}));

TEST(StringListText, EveryLineEndsWithCrLf) {
    EXPECT_EQ(ListOf({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(kx9::StringList().Text(), "");
}

TEST(StringListText, RoundTrip) {
    // The empty last item survives because Text ends it with its own CR LF, and SetText reads that
    // as the end of an empty line.
    const kx9::StringList list = ListOf({"one", "", "two three", ""});
    kx9::StringList back;
    back.SetText(list.Text());
    EXPECT_EQ(back, list);
}

struct CommaCase {
    Items items;
    const char* text;
};

class StringListCommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(StringListCommaText, Writes) {
    EXPECT_EQ(ListOf(GetParam().items).CommaText(), GetParam().text);
}

TEST_P(StringListCommaText, ReadsBack) {
    kx9::StringList list = ListOf({"old"});
    list.SetCommaText(GetParam().text);
    EXPECT_EQ(list.Items(), GetParam().items);
}

// Blanks, tabs, commas and quotes make an item quoted, with inner quotes doubled. A lone empty
// item is written as two quotes, since a bare empty text already means an empty list; beside other
// items it needs none, as in ",a".
INSTANTIATE_TEST_SUITE_P(Cases, StringListCommaText,
                         ::testing::Values(CommaCase{{}, ""}, CommaCase{{"a"}, "a"},
                                           CommaCase{{"a", "b"}, "a,b"}, CommaCase{{""}, "\"\""},
                                           CommaCase{{"", "a"}, ",a"}, CommaCase{{"a", ""}, "a,"},
                                           CommaCase{{"a", "", "b"}, "a,,b"},
                                           CommaCase{{"a b"}, "\"a b\""},
                                           CommaCase{{"a,b"}, "\"a,b\""},
                                           CommaCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                                           CommaCase{{"tab\there"}, "\"tab\there\""},
                                           CommaCase{{"k=2.5", "x"}, "k=2.5,x"},
                                           CommaCase{{"\xc3\xa4rger"}, "\xc3\xa4rger"}));

struct ReadCase {
    const char* text;
    Items items;
};

class StringListSetCommaText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StringListSetCommaText, Splits) {
    kx9::StringList list;
    list.SetCommaText(GetParam().text);
    EXPECT_EQ(list.Items(), GetParam().items);
}

// Blanks separate items as commas do, and those around a comma add nothing. A closing quote ends
// its item even with no separator after it, and a missing one lets the item run to the end of the
// text. Note that "a, " gives one item, whereas "a," in the table above gives two.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringListSetCommaText,
    ::testing::Values(ReadCase{" ", {}}, ReadCase{"a b", {"a", "b"}},
                      ReadCase{"  a ,  b  ", {"a", "b"}}, ReadCase{"a, ", {"a"}},
                      ReadCase{"a,\tb", {"a", "b"}}, ReadCase{"\"a b\"c", {"a b", "c"}},
                      ReadCase{"\"open", {"open"}}, ReadCase{"\"\",\"\"", {"", ""}},
                      ReadCase{"x=1 y=2,z", {"x=1", "y=2", "z"}}, ReadCase{",", {"", ""}},
                      ReadCase{"a\r\nb", {"a", "b"}}));

} // namespace

} // namespace string_list_test
