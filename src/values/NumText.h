#pragma once
// Number texts: every number a user types, a document stores or a formula holds
// is read by indig_number; every double written as text comes from sprintf3.
// A text written by sprintf3 reads back to the same value at that precision.

#include "platform/Text.h"
#include "values/Number.h"

// Reads a number text (blanks anywhere, scale letters T G M k K m u n p f,
// suffixes "i64" and "j", "inf"); radix forms 0x, 0b and 0 (octal) only when
// radix is true. On failure false, out the int 0 (untouched for a text of 128
// characters or more) and the message in m_global_errstr.
bool indig_number(const AnsiString& text, SNumber* out, bool radix);
// indig_number without radix forms, converted to double (a complex text gives
// its real part); on failure false and out untouched.
bool indig(const AnsiString& text, double& out);
// value rounded to digits significant digits (at least 4) in engineering
// form: a mantissa from 1 to below 1000 and an exponent that is a multiple
// of 3, both of the rounded value. Read back and written again it gives the
// same text.
AnsiString sprintf3(double value, int digits);
// Deletes every white-space character of s in place and returns s.
char* remove_spaces(char* s);
