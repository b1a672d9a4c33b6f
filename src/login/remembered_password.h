// The remembered account password as the login file keeps it (`AcctPassword`).
//
// A remembered password is stored encrypted with a key that belongs to this install and this
// user: 32 random bytes kept in the settings store (an owner-only file beside the other
// per-user values, never in the login file). The login file alone therefore does not give the
// password away, whoever copies or reads it. The stored form is
//   "qx1:" + 24 hex digits of a fresh random nonce + 2 hex digits per password byte,
// the bytes combined with a ChaCha20 key stream of the key and the nonce.
//
// Older login files hold the password rotated within the printable range; that form is still
// read (it is replaced by the protected form at the next log-in that remembers the password).
#pragma once
#include <string>

namespace RememberedPassword {

// The stored form of `plain`; empty when `plain` is empty or no key can be made or kept (the
// password is then not remembered rather than stored readable).
std::string Protect(const std::string& plain);
// The password of a stored value: the protected form with this install's key, or the older
// rotated form. Empty when the value is empty, malformed, or was protected with another key.
std::string Reveal(const std::string& stored);

// The settings store key that holds the install's password key.
inline constexpr const char* kKeyName = "PasswordKey";

}  // namespace RememberedPassword
