/*
 * Checks port numbers against kHighestPort; a connectable port also rules out kHighestPort itself.
 */
#include "engine/PortRange.h"

int IsPortNumber(uint64_t value) { return value >= 1 && value <= kHighestPort ? 1 : 0; }

int IsConnectablePort(uint64_t port) { return IsPortNumber(port) && port != kHighestPort ? 1 : 0; }
