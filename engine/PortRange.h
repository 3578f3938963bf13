// Which port numbers the program takes, in one place: the URL reader and the
// transport both ask here.
#ifndef ZELVORA_ENGINE_PORTRANGE_H
#define ZELVORA_ENGINE_PORTRANGE_H

#include <cstdint>

// The largest port a URL may name.
const uint64_t kHighestPort = 65535;

// 1 when a URL may name value as its port: 1 to kHighestPort. Any other
// value, cut to fit, would connect somewhere nobody asked for.
int IsPortNumber(uint64_t value);

// 1 when a connection is made to port: a port number other than
// kHighestPort, which is refused like 0, before any name lookup.
int IsConnectablePort(uint64_t port);

#endif
