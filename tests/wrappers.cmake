# Tests that run inside a private service instance started by a script in scripts/.
set(JG_TEST_WRAPPER_KeychainSecretStoreTest with-keyring)
set(JG_TEST_WRAPPER_PowerMonitorTest with-session-bus)
set(JG_TEST_WRAPPER_VoiceRecorderPulseTest with-pulseaudio)
set(JG_TEST_WRAPPER_FileManagerTest with-session-bus)
set(JG_TEST_WRAPPER_KeychainDeviceIDStoreTest with-keyring)
set(JG_TEST_WRAPPER_SystemLookTest with-session-bus)
set(JG_TEST_WRAPPER_ComputerNameTest with-session-bus)
