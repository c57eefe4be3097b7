#pragma once
// The element cipher: a running substitution over the safe-text characters that lets a document
// or a clipboard text carry a component without showing its parameters, with a 128-bit check
// value of the plain text. Also the hex scrambling of short query texts.
//
// A key is at least 16 bytes, of which the first 16 are used; a null key selects the built-in
// one. Stored documents depend on the built-in key, the character order and the digest's start
// values: they never change.

#include "platform/Text.h"

#include <cstddef>
#include <cstdint>

class CXMLNode;

// Enciphers node in place: its subtree, as one-line XML in safe text, becomes the node's data
// text as cipher text, with the check value as its one attribute "Encr1"; children and other
// attributes go, the name stays.
void S(CXMLNode& node, const unsigned char* key);

// Restores a node enciphered by S: parses the deciphered element into it (its attributes and
// children are added; "Encr1" stays) and leaves it in read direction. True when the "Encr1"
// value matches the check value of the deciphered text; the element is parsed either way.
bool t(CXMLNode& node, const unsigned char* key);

// Enciphers the safe text text into cipher and returns the check value of the plain text (32
// upper-case hex digits). A caller's key pads the text with random letters on both sides
// first; the built-in key does not. A character outside the safe-text characters ends the
// cipher text there.
AnsiString A(const unsigned char* key, const AnsiString& text, AnsiString& cipher);

// Deciphers cipher into text and returns the check value of the deciphered text, padding
// included. A character outside the safe-text characters ends the text there.
AnsiString b(const unsigned char* key, const AnsiString& cipher, AnsiString& text);

// The check value of the bytes of a C text up to its terminating zero.
AnsiString B(const char* text);

// The 16 digest bytes of length bytes of data.
void a(const char* data, int length, unsigned char* digest);

// Each character at position i (from 1) of a text of length n combined with (i * n) mod 256 and
// written as two upper-case hex digits.
AnsiString str_to_hex(const AnsiString& text);

// The text back from str_to_hex; a last digit without a partner is ignored.
AnsiString hex_to_str(const AnsiString& hex);

namespace cipher_detail {

// The message digest rounds from the given start words, result words written most significant
// byte first. a() is this with the system's own start words.
void Digest(const unsigned char* data, std::size_t length, const std::uint32_t start[4],
            unsigned char digest[16]);

} // namespace cipher_detail
