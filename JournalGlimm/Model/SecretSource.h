#pragma once

namespace jg {

// Where a secret comes from now, as the settings window tells the user:
// the keyring, this run's memory (a key the keyring could not take), the
// process environment or the development ".env" file, or nowhere.
enum class SecretSource { keychain, thisRun, environment, none };

} // namespace jg
