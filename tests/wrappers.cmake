# Tests that run inside a private service instance started by a script in scripts/.
set(JG_TEST_WRAPPER_KeychainSecretStoreTest with-keyring)
