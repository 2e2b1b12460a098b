#pragma once

namespace jg {

// Where a secret comes from now, as the settings window tells the user:
// the keyring, the process environment or the development ".env" file, or
// nowhere.
enum class SecretSource { keychain, environment, none };

} // namespace jg
