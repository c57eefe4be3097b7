/*
 * Tests the MD5-style digest, the text cipher built on the same helpers, the position-dependent
 * hex form and the enciphering of whole XML elements. The digest tests share one table of message
 * lengths, read once with the standard start words and once with our own. The text tests encipher
 * and decipher with either the built-in key (null) or a caller's key, and compare the check values
 * both directions return. The element tests build a small tree, replace it by its cipher and
 * restore it, some through the written text form.
 */
#include "values/Cipher.h"

#include "platform/Random.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cipher_test {

namespace {

// Bytes 'a' + i % 26 for i from 0 to n - 1.
std::string Letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

// The buffer has one character more than the digits, room for a closing zero, and the resize cuts
// it off: 16 bytes use 33 characters and give 32.
std::string Hex(const unsigned char* bytes, int count) {
    std::string out(2 * count + 1, '\0');
    bin_to_hex(bytes, out.data(), count);
    out.resize(2 * count);
    return out;
}

// Standard message digests, as the C library of another language computes them, of Letters(n).
struct DigestRow {
    int length;
    const char* standard; // RFC 1321 result bytes, lower-case hex
    const char* ours;     // our start words, words most significant byte first
};

// The lengths lie around the padding limits. A message is followed by one marker byte and 8 length
// bytes in blocks of 64, so 55 just fits one block (55 + 1 + 8 = 64), 56 needs a second and 120 a
// third; 0 is padding alone.
constexpr DigestRow kDigestRows[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e", "234EC549C9BE99DE676A7B1CF2D89BA6"},
    {3, "900150983cd24fb0d6963f7d28e17f72", "33AB0B174B0A85DA8EAAF4B3015813E7"},
    {55, "0d7ae056b2f015cd7dc67494efd658f1", "3B94F532697C6B8B6133BFFF003A86FA"},
    {56, "31fcfb5165169eb55898e7e4cf34d19a", "F9413C1BE6D35A24033323C4ECA0CCEF"},
    {63, "1b30c0670c15e7da3c2ba7bce77ebe99", "2821A3BA8806B54BEFF59AC80B7FB403"},
    {64, "a2eaf6295c32adc403865fd96a2f182b", "FEB0645EA3107B6CFC400F5CF3EF6BEF"},
    {120, "62af9b597a9f55e16ab2b897387fc052", "FD0B09FB31B5F773133C01E567B6553E"},
};

TEST(Digest, FollowsTheStandardRoundsFromTheStandardStart) {
    // With the standard's start words the published digests apply, so a fault in the rounds shows
    // apart from one in our own start words.
    const std::uint32_t standard_start[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (const DigestRow& row : kDigestRows) {
        const std::string msg = Letters(row.length);
        unsigned char digest[16];
        cipher_detail::Digest(reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                              standard_start, digest);
        // The standard writes each word least significant byte first; we write it the other way.
        std::string expected;
        const std::string std_hex = kx9::UpperCase(row.standard);
        // Each word is 8 hex digits, and its byte pairs are taken from last to first: for length
        // 0, word 0 "D41D8CD9" becomes "D98C1DD4".
        for (int w = 0; w < 4; ++w)
            for (int i = 3; i >= 0; --i)
                expected += std_hex.substr(8 * w + 2 * i, 2);
        EXPECT_EQ(Hex(digest, 16), expected) << "length " << row.length;
    }
}

TEST(Digest, OwnStartWordsGiveTheStoredCheckValues) {
    for (const DigestRow& row : kDigestRows) {
        const std::string msg = Letters(row.length);
        unsigned char digest[16];
        // The counted and the zero-terminated form must agree here, since Letters never makes a
        // zero byte.
        a(msg.data(), static_cast<int>(msg.size()), digest);
        EXPECT_EQ(Hex(digest, 16), row.ours) << "length " << row.length;
        EXPECT_EQ(B(msg.c_str()), row.ours) << "length " << row.length;
    }
}

TEST(Digest, StopsAtTheZeroByteOfACText) {
    EXPECT_EQ(B("abc\0def"), B("abc"));
}

TEST(Cipher, BuiltInKeyRoundTripsEverySafeCharacter) {
    std::string all;
    // Zero is left out because the check value below is computed from the text as a C text, which
    // a zero would cut short.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const AnsiString safe = StrToSafe(all);

    AnsiString cipher;
    const AnsiString check = A(nullptr, safe, cipher);
    EXPECT_EQ(check.size(), 32u);
    // The check value belongs to the plain text, not to the cipher, so deciphering can compute it
    // again and compare.
    EXPECT_EQ(check, B(safe.c_str()));
    ASSERT_EQ(cipher.size(), safe.size());
    EXPECT_NE(cipher, safe);

    AnsiString plain;
    EXPECT_EQ(b(nullptr, cipher, plain), check);
    EXPECT_EQ(plain, safe);
}

TEST(Cipher, BuiltInKeyIsDeterministic) {
    const AnsiString safe = StrToSafe("<Cmp id=\"3\" R=\"10k\" />");
    AnsiString c1, c2;
    EXPECT_EQ(A(nullptr, safe, c1), A(nullptr, safe, c2));
    EXPECT_EQ(c1, c2);
    // The first character is shifted by the start state 0.
    EXPECT_EQ(c1[0], safe[0]);
}

TEST(Cipher, CallerKeyPadsTheTextSoEachCipherDiffers) {
    const unsigned char key[] = "0123456789abcdefXY";
    const AnsiString safe = StrToSafe("a text to hide");
    // The padding is random; the fixed seed makes each run of the test draw the same one.
    kx9::SRandC(7);
    AnsiString c1, c2;
    const AnsiString check1 = A(key, safe, c1);
    const AnsiString check2 = A(key, safe, c2);
    EXPECT_NE(c1, c2);
    for (const AnsiString* c : {&c1, &c2}) {
        // 10 to 29 filler characters stand on each side of the text, so the cipher is longer by 20
        // to 58.
        EXPECT_GE(c->size(), safe.size() + 20);
        EXPECT_LE(c->size(), safe.size() + 58);
    }

    AnsiString plain;
    EXPECT_EQ(b(key, c1, plain), check1);
    const std::size_t at = plain.find(safe);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(at, 10u);
    EXPECT_LE(at, 29u);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Outside the text itself, each character must be a filler letter from 'a' to 'x'.
        if (i >= at && i < at + safe.size()) continue;
        EXPECT_TRUE(plain[i] >= 'a' && plain[i] <= 'x') << i;
    }
    EXPECT_EQ(b(key, c2, plain), check2);

    // The built-in key does not read it.
    EXPECT_NE(b(nullptr, c1, plain), check1);
}

TEST(Cipher, ACorruptedCharacterIsDetectedAndThePrefixSurvives) {
    const AnsiString safe = StrToSafe("<Cmp name=\"R1\" R=\"4k7\" model=\"Ideal\" />");
    AnsiString cipher;
    const AnsiString check = A(nullptr, safe, cipher);
    const std::size_t at = 12;
    // The replacement depends on the old character, so that the cipher surely changes even where
    // it already holds 'A'.
    cipher[at] = cipher[at] == 'A' ? 'B' : 'A';

    AnsiString plain;
    EXPECT_NE(b(nullptr, cipher, plain), check);
    // Characters are deciphered from the front, so the 12 before the damaged one come out right;
    // nothing is claimed about those after it.
    EXPECT_EQ(plain.substr(0, at), safe.substr(0, at));
    EXPECT_NE(plain, safe);
}

TEST(Cipher, ACharacterOutsideTheAlphabetEndsTheText) {
    AnsiString cipher;
    // This text skips StrToSafe on purpose: its raw blank stops enciphering after 3 characters, as
    // '<' stops deciphering after 2 below.
    A(nullptr, "abc def", cipher);
    EXPECT_EQ(cipher.size(), 3u);
    AnsiString plain;
    b(nullptr, "ab<cd", plain);
    EXPECT_EQ(plain.size(), 2u);
}

TEST(ScrambledHex, CombinesEachCharacterWithItsPositionTimesTheLength) {
    EXPECT_EQ(str_to_hex(""), "");
    // 'A'^4, 'B'^8, 'C'^12, 'D'^16.
    EXPECT_EQ(str_to_hex("ABCD"), "454A4F54");
    // Reading back takes the length from the digits: 8 digits are 4 characters, so the first is
    // 0x45 ^ (1 * 4) = 0x41, 'A'.
    EXPECT_EQ(hex_to_str("454A4F54"), "ABCD");
    EXPECT_EQ(hex_to_str("454a4f54"), "ABCD");
    // An odd last digit is ignored.
    EXPECT_EQ(hex_to_str("454A4F545"), "ABCD");
    // A non-digit counts as 0: the pair "Z5" is the byte 0x05, then ^1.
    EXPECT_EQ(hex_to_str("Z5"), "\x04");
}

TEST(ScrambledHex, RoundTripsLongTexts) {
    std::string t;
    // The values run from 1 to 255 and never hit zero. At length 600 position times length passes
    // one byte from the first character on, yet each character must still give just two digits.
    for (int i = 0; i < 600; ++i)
        t += static_cast<char>(1 + i % 255);
    EXPECT_EQ(str_to_hex(t).size(), 1200u);
    EXPECT_EQ(hex_to_str(str_to_hex(t)), t);
}

} // namespace

namespace {

// <Cmp id="7" name="R1"><Model v="Ideal" /><Cmps><Cmp id="1" /></Cmps></Cmp>
std::unique_ptr<CXMLNode> SampleCmp() {
    auto node = std::make_unique<CXMLNode>("Cmp");
    node->CreateAttributeInt("id", 7);
    // The blank, comma and quotes need the safe form to survive as an attribute value.
    node->CreateAttributeSafe("name", "R 1, \"main\"");
    node->CreateNode("Model")->CreateAttribute("v", "Ideal");
    // The nested element bears the outer one's name, so restoring must not confuse the two.
    node->CreateNode("Cmps")->CreateNode("Cmp")->CreateAttributeInt("id", 1);
    return node;
}

std::string OneLine(const CXMLNode& node) {
    AnsiString s;
    node.WriteToString(s);
    return s;
}

TEST(CipherNode, EncipheredElementHasOnlyTheCipherAndTheCheckValue) {
    auto node = SampleCmp();
    // Taken before enciphering, which removes the attributes and children this text is written
    // from.
    const AnsiString safe = StrToSafe(OneLine(*node));
    S(*node, nullptr);
    EXPECT_EQ(node->name, "Cmp");
    EXPECT_EQ(node->ChildCount(), 0);
    EXPECT_FALSE(node->HasChildList());
    ASSERT_EQ(node->AttributeCount(), 1);
    EXPECT_EQ(node->GetAttribute("Encr1", ""), B(safe.c_str()));
    EXPECT_EQ(node->GetData().size(), safe.size());
    EXPECT_EQ(node->GetData().find("Ideal"), std::string::npos);
}

TEST(CipherNode, RestoreGivesBackAttributesAndChildren) {
    for (const unsigned char* key :
         {static_cast<const unsigned char*>(nullptr),
          reinterpret_cast<const unsigned char*>("KeyOfTheCaller!!xy")}) {
        auto node = SampleCmp();
        S(*node, key);
        // Through the text form, as a document carries it.
        AnsiString text;
        node->WriteToString(text);
        CXMLNode read("Cmp");
        ASSERT_GE(read.ExecuteNode(text, 0), 0);

        EXPECT_TRUE(t(read, key));
        // Restored elements are not marked for writing, the nested ones included; a caller that
        // wants to save them must set the flag.
        EXPECT_FALSE(read.write);
        EXPECT_EQ(read.GetAttributeInt("id", 0), 7);
        EXPECT_EQ(read.GetAttributeSafe("name", ""), "R 1, \"main\"");
        EXPECT_TRUE(read.AttributeExists("Encr1"));
        ASSERT_EQ(read.ChildCount(), 2);
        EXPECT_EQ(read.GetNode("Model", 0)->GetAttribute("v", ""), "Ideal");
        CXMLNode* inner = read.GetNode("Cmps", 0);
        ASSERT_NE(inner, nullptr);
        ASSERT_NE(inner->GetNode("Cmp", 0), nullptr);
        EXPECT_EQ(inner->GetNode("Cmp", 0)->GetAttributeInt("id", 0), 1);
        EXPECT_FALSE(inner->GetNode("Cmp", 0)->write);
    }
}

TEST(CipherNode, TheFirstElementIsRestoredThoughAnInnerOneOfItsNameHasNoAttributes) {
    // "<Cmp id=..." stands before the inner "<Cmp>"; the outer element is the one enciphered.
    for (const unsigned char* key :
         {static_cast<const unsigned char*>(nullptr),
          reinterpret_cast<const unsigned char*>("KeyOfTheCaller!!xy")}) {
        CXMLNode node("Cmp");
        node.CreateAttributeInt("id", 7);
        CXMLNode* inner = node.CreateNode("Cmps")->CreateNode("Cmp");
        // With a child and no attributes the inner element is written with the bare start tag
        // "<Cmp>", the case this test is about.
        inner->CreateNode("Model")->CreateAttribute("v", "Inner");
        const AnsiString plain = OneLine(node);
        // Guards the set-up: the outer tag has a blank after its name and the inner one does not,
        // and "<Cmps>" matches neither search.
        ASSERT_LT(plain.find("<Cmp "), plain.find("<Cmp>")) << plain;
        S(node, key);
        EXPECT_TRUE(t(node, key));
        EXPECT_EQ(node.GetAttributeInt("id", 0), 7);
        EXPECT_EQ(node.AttributeCount(), 2); // with "Encr1"
        ASSERT_EQ(node.ChildCount(), 1);
        ASSERT_EQ(node.GetNode(0)->name, "Cmps");
        EXPECT_EQ(OneLine(*node.GetNode(0)), "<Cmps><Cmp><Model v=\"Inner\" /></Cmp></Cmps>");
    }
}

// The built-in key adds no random padding, so equal elements give equal text.
TEST(CipherNode, SameNodeTwiceWithTheBuiltInKeyGivesTheSameElement) {
    auto n1 = SampleCmp();
    auto n2 = SampleCmp();
    S(*n1, nullptr);
    S(*n2, nullptr);
    EXPECT_EQ(OneLine(*n1), OneLine(*n2));
}

TEST(CipherNode, ACorruptedCipherCharacterFailsTheCheck) {
    auto node = SampleCmp();
    S(*node, nullptr);
    AnsiString cipher = node->GetData();
    // Past the start tag's name, so that the element is still found.
    const std::size_t at = cipher.size() - 5;
    cipher[at] = cipher[at] == 'A' ? 'B' : 'A';
    node->CreateData(cipher);
    EXPECT_FALSE(t(*node, nullptr));
}

TEST(CipherNode, MissingCheckValueNeverMatches) {
    auto node = SampleCmp();
    S(*node, nullptr);
    // The check value is the only attribute left after enciphering, so index 0 is "Encr1".
    node->DeleteAttribute(0);
    EXPECT_FALSE(t(*node, nullptr));
    // The content is restored even though the check failed, so a caller must go by the answer and
    // not by whether attributes appeared.
    EXPECT_EQ(node->GetAttributeInt("id", 0), 7);
}

} // namespace

} // namespace cipher_test
