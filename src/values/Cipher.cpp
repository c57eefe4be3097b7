/*
 * Enciphers an XML element in place and restores it, through a running substitution over a fixed
 * alphabet. S writes the node as text, escapes it, passes it to A and stores the cipher text with
 * a check value in the emptied node; t goes the other way through b and parses what comes out. A
 * and b keep the same running state, made from the plain characters, the key and the position, so
 * both must advance it alike. The check value is the digest of the plain text in hex, taken before
 * enciphering and again after deciphering.
 */
#include "values/Cipher.h"

#include "platform/Random.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <array>
#include <cstring>

namespace {

// Fixed for good: every stored enciphered element depends on these three.
constexpr unsigned char kBuiltInKey[19] = "!7Grdhb7<%D^CW#Ruf";
// The index of a character here is the number the substitution shifts. The string holds the 73
// characters StrToSafe can write, so text that went through it does not end the cipher early.
constexpr char kAlphabet[] =
    "'2F8JD!7Oag3r*k-c)Zw.YMf1U6(9BWxRNQ0Ale5iSmnIHduqTC%4Xv~bEGsLytzpjhPK+_oV";
constexpr int kAlphabetSize = 73;
constexpr std::uint32_t kDigestStart[4] = {0x36067fa2u, 0xa4ae48bfu, 0x7fa5d9e4u, 0x95dcd321u};
constexpr int kKeyUsed = 16;

// The extra one is the terminating zero of the literal.
static_assert(sizeof(kAlphabet) == kAlphabetSize + 1);

// Position of each byte in the alphabet, -1 for bytes outside it.
constexpr std::array<int, 256> MakePositions() {
    std::array<int, 256> pos{};
    // Filled with -1 first, because 0 is a valid position, that of the first character.
    for (int& p : pos)
        p = -1;
    for (int i = 0; i < kAlphabetSize; ++i)
        pos[static_cast<unsigned char>(kAlphabet[i])] = i;
    return pos;
}
constexpr std::array<int, 256> kPositions = MakePositions();

int Position(char c) {
    return kPositions[static_cast<unsigned char>(c)];
}

// The next running state after the plain character c at position i.
int NextState(int s, char c, const unsigned char* key, std::size_t i) {
    // The cast to unsigned char keeps the sum non-negative, so the new state stays within 0 to 72,
    // as the index arithmetic of A and b needs.
    const unsigned v = static_cast<unsigned char>(c) ^ key[i % kKeyUsed];
    return static_cast<int>((v + static_cast<unsigned>(s)) % kAlphabetSize);
}

// 10 to 29 letters from "a" to "x".
AnsiString RandomPadding() {
    const int count = 10 + kx9::RandC() % 20;
    AnsiString pad;
    for (int i = 0; i < count; ++i)
        pad += static_cast<char>('a' + kx9::RandC() % 24);
    return pad;
}

AnsiString CheckValue(const unsigned char* data, std::size_t length) {
    unsigned char digest[16];
    cipher_detail::Digest(data, length, kDigestStart, digest);
    // 32 digits and the terminating zero that bin_to_hex writes.
    char hex[33];
    bin_to_hex(digest, hex, 16);
    return AnsiString(hex, 32);
}

constexpr std::uint32_t kRoundConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t RotateLeft(std::uint32_t x, int n) {
    // n must lie in 1 to 31, since a shift by 32 is undefined; kShifts holds 4 to 23.
    return (x << n) | (x >> (32 - n));
}

// Mixes one 64-byte block into the four state words. The bytes are joined by shifts, least
// significant first, so the result does not depend on the byte order of the machine.
void Compress(std::uint32_t state[4], const unsigned char block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<std::uint32_t>(block[4 * i]) |
               static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        // The rounds of 16 steps differ in the mixing function f and in the order g of the message
        // words: steps 16, 17 and 18 take words 1, 6 and 11.
        const int round = i / 16;
        std::uint32_t f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const std::uint32_t next =
            b + RotateLeft(a + f + kRoundConstants[i] + m[g], kShifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the incoming state instead of replacing it chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

namespace cipher_detail {

void Digest(const unsigned char* data, std::size_t length, const std::uint32_t start[4],
            unsigned char digest[16]) {
    std::uint32_t state[4] = {start[0], start[1], start[2], start[3]};
    std::size_t done = 0;
    for (; length - done >= 64; done += 64)
        Compress(state, data + done);

    // The tail, the 0x80 byte, zeros, and the 64-bit bit count in the last block.
    unsigned char tail[128] = {};
    const std::size_t rest = length - done;
    if (rest > 0) std::memcpy(tail, data + done, rest);
    tail[rest] = 0x80;
    // The marker byte and the 8 count bytes need 9 bytes after the tail: 55 bytes still fit one
    // block (55 + 9 = 64), 56 need a second.
    const std::size_t blocks = rest < 56 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8u;
    // The bit count goes in least significant byte first, while the digest words below come out
    // most significant byte first.
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t k = 0; k < blocks; ++k)
        Compress(state, tail + 64 * k);

    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            digest[4 * w + i] = static_cast<unsigned char>(state[w] >> (24 - 8 * i));
}

} // namespace cipher_detail

// A negative length is taken as 0 and gives the digest of no bytes.
void a(const char* data, int length, unsigned char* digest) {
    cipher_detail::Digest(reinterpret_cast<const unsigned char*>(data),
                          length > 0 ? static_cast<std::size_t>(length) : 0, kDigestStart, digest);
}

AnsiString B(const char* text) {
    return CheckValue(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Works on a copy of text, so text and cipher may be the same object. The check value covers the
// whole padded copy, even what lies beyond a character at which the cipher text ends.
AnsiString A(const unsigned char* key, const AnsiString& text, AnsiString& cipher) {
    AnsiString plain;
    if (key == nullptr) {
        key = kBuiltInKey;
        plain = text;
    } else {
        plain = RandomPadding();
        plain += text;
        plain += RandomPadding();
    }
    const AnsiString check = B(plain.c_str());

    cipher.clear();
    cipher.reserve(plain.size());
    int s = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int p = Position(plain[i]);
        if (p < 0) break;
        // With p = 70 and s = 5 the index is 75 % 73 = 2; b gets back (2 - 5 + 73) % 73 = 70.
        cipher += kAlphabet[(p + s) % kAlphabetSize];
        s = NextState(s, plain[i], key, i);
    }
    return check;
}

// text is cleared before cipher is read, so the two must be different objects.
AnsiString b(const unsigned char* key, const AnsiString& cipher, AnsiString& text) {
    if (key == nullptr) key = kBuiltInKey;
    text.clear();
    text.reserve(cipher.size());
    int s = 0;
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const int p = Position(cipher[i]);
        if (p < 0) break;
        // p - s can be as low as -72; adding 73 before the remainder keeps the index from going
        // negative.
        const char plain = kAlphabet[(p - s + kAlphabetSize) % kAlphabetSize];
        text += plain;
        s = NextState(s, plain, key, i);
    }
    return B(text.c_str());
}

// For "ab" n is 2: 0x61 xor 2 is 0x63 and 0x62 xor 4 is 0x66, which gives "6366".
AnsiString str_to_hex(const AnsiString& text) {
    const std::size_t n = text.size();
    AnsiString hex(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char byte =
            static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>((i + 1) * n % 256);
        char pair[3];
        bin_to_hex(&byte, pair, 1);
        hex[2 * i] = pair[0];
        hex[2 * i + 1] = pair[1];
    }
    return hex;
}

// Half the length of the hex text is the n of the original, and a second xor with the same value
// undoes the first.
AnsiString hex_to_str(const AnsiString& hex) {
    const std::size_t n = hex.size() / 2;
    AnsiString text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const int byte = hex_to_val(static_cast<unsigned char>(hex[2 * i])) * 16 +
                         hex_to_val(static_cast<unsigned char>(hex[2 * i + 1]));
        text[i] = static_cast<char>(byte ^ static_cast<int>((i + 1) * n % 256));
    }
    return text;
}

// The XML has to be written out before ClearNode empties the node; cipher text and attribute then
// go into the emptied node.
void S(CXMLNode& node, const unsigned char* key) {
    AnsiString xml;
    node.WriteToString(xml);
    AnsiString cipher;
    const AnsiString check = A(key, StrToSafe(xml), cipher);
    node.ClearNode();
    node.CreateData(cipher);
    node.CreateAttribute("Encr1", check);
}

// The check value is that of the safe text as deciphered, before StrFromSafe, since that is what A
// digested. When no element of the node's name is found nothing is parsed, and the comparison
// still decides the result.
bool t(CXMLNode& node, const unsigned char* key) {
    AnsiString safe;
    const AnsiString check = b(key, node.GetData(), safe);
    const AnsiString xml = StrFromSafe(safe);
    // The enciphered element is the first of the text, after the padding of a caller's key;
    // an element of the same name inside it is never the one meant, with or without
    // attributes.
    const int at = CXMLNode::FindRoot(xml, node.name);
    if (at >= 0) node.ExecuteNode(xml, at);
    node.write = false;
    return node.GetAttribute("Encr1", "") == check;
}
