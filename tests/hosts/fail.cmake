# Fails with MESSAGE.
message(FATAL_ERROR "${MESSAGE}")
