#pragma once
// Ends a served connection from inside its request handler, so that the client gets no answer at
// all. The HTTP server gives handlers no access to their socket, so it is found by its ports.

namespace veldrix::standin {

// Shuts down this process's TCP socket whose local port is `local_port` and whose peer's port is
// `remote_port`; nothing happens when there is none.
void drop_connection(int local_port, int remote_port);

}  // namespace veldrix::standin
