// Free functions over raw wide text: zero-terminated arrays of UTF-16 code units
// (char16_t). A character is one code unit; surrogate pairs get no special handling.
// Lengths count code units without the terminator. Destinations are the caller's and
// must be large enough unless a function says otherwise; null is accepted only where a
// function says so.
#pragma once
#include <cstddef>
#include <cstdint>

// Code units before the terminator; 0 for null.
int32_t WideStrLen(const char16_t* text);

// -1, 0 or 1, comparing code units as unsigned 16-bit values.
int32_t WideStrCmp(const char16_t* a, const char16_t* b);
// As WideStrCmp after mapping 'A'-'Z' to 'a'-'z' on both sides (only ASCII letters).
int32_t WideStrICmp(const char16_t* a, const char16_t* b);
// As WideStrICmp over at most n code units; n <= 0 gives 0.
int32_t WideStrNICmp(const char16_t* a, const char16_t* b, int32_t n);

// Copies src with its terminator.
void WideStrCopy(char16_t* dst, const char16_t* src);
// Copies at most n code units and always terminates (dst holds n + 1 units). Does nothing
// when either pointer is null.
void WideStrNCopy(char16_t* dst, const char16_t* src, int32_t n);
// A copy in a new allocation (new[] of length + 1 units; release with delete[]). Null for null.
char16_t* WideStrDup(const char16_t* text);
// Appends src to dst.
void WideStrCat(char16_t* dst, const char16_t* src);
// dst is a buffer of `size` code units: appends so that at most size - 1 units stay
// (cutting dst itself when it is already longer) and terminates. Nothing when size <= 0.
void WideStrNCat(char16_t* dst, const char16_t* src, int32_t size);

// Widens each byte as unsigned (0-255).
void NarrowToWide(char16_t* dst, const char* text);
// Widens at most n bytes as unsigned and terminates (dst holds n + 1 units). Does nothing
// when either pointer is null.
void NarrowToWideN(char16_t* dst, const char* text, int32_t n);
// Widens each byte as signed: 0x80-0xFF become 0xFF80-0xFFFF. Kept for the one wire field
// that is sent that way; everything else widens unsigned.
void NarrowToWideSigned(char16_t* dst, const char* text);
// Appends 8-bit text, each byte widened as unsigned.
void WideStrCatNarrow(char16_t* dst, const char* text);
// Keeps the low byte of every code unit.
void WideToNarrow(char* dst, const char16_t* text);
// Copies only the code units below 128; the others are dropped.
void WideToAscii(char* dst, const char16_t* text);

// The low byte of the argument, unsigned.
char16_t CharToWide(int ch);
// True for the blank 0x20 only.
bool IsWideSpace(char16_t ch);
// True for '0'-'9'.
bool IsWideDigit(char16_t ch);
// 'a'-'z' to 'A'-'Z', everything else unchanged.
char16_t WideCharToUpper(char16_t ch);
// The case fold used by the text search: the old PC code page letters 0x80-0x9A are
// mapped to Latin-1 first, then Latin-1 and Latin Extended-A letters are lower-cased.
char16_t WideCharFold(char16_t ch);

// Index of the first occurrence of `pattern` in `text` comparing folded code units
// (WideCharFold), or -1. An empty pattern gives 0. Main thread only (shared tables).
int32_t WideStrFind(const char16_t* pattern, const char16_t* text);

// Decodes zero-terminated UTF-8 into dst, a buffer of n code units: at most n - 1
// characters, always terminated when n > 0. Forms of one to three bytes become one code
// unit; a four-byte form and every malformed byte (stray continuation, overlong form, cut
// sequence, byte 0xF5-0xFF) become U+FFFD. Never reads past the input's 0 byte.
// Returns the code units written before the terminator.
int32_t Utf8ToWide(char16_t* dst, const char* utf8, int32_t n);
// As Utf8ToWide for input that is not terminated: reads at most `utf8Length` bytes (and
// stops at a 0 byte within them).
int32_t Utf8ToWideBounded(char16_t* dst, int32_t n, const char* utf8, size_t utf8Length);
// Encodes into at most n bytes and returns the bytes written. A multi-byte form that does
// not fit stops the encoding before it. The terminator is written as a 0 byte and counted
// when it fits; when the room runs out first nothing terminates the output.
int32_t WideToUtf8(char* dst, const char16_t* text, int32_t n);

// Decimal value: '-' negates the sign, '+' is skipped, digits accumulate, anything else
// stops. Overlong digit runs wrap in 32 bits instead of overflowing.
int32_t WideToInt(const char16_t* text);
// As WideToInt with hexadecimal digits.
int32_t WideHexToInt(const char16_t* text);
// Writes the value in the base (2-36; anything else counts as 10), with a leading '-'
// for negatives, and terminates. dst needs room for 34 code units in base 2, 12 in base 10.
void IntToWide(int32_t value, char16_t* dst, int32_t base);

// The line-break rule of the unicode text layout: may a line break fall between the two
// adjacent characters?
bool CanBreakBetween(char16_t before, char16_t after);
