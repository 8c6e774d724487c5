/*
 * Gives the abstract client interface its one out-of-line definition, the destructor.
 */
#include "imsdk_wire/service_connection.h"

namespace orvane {

ServiceConnection::~ServiceConnection() = default;

} // namespace orvane
