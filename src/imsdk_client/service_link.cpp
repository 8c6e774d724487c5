/*
 * Defines the link's virtual destructor and compiles its moc output here.
 */
#include "imsdk_client/service_link.h"

namespace orvane {

ServiceLink::~ServiceLink() = default;

} // namespace orvane

#include "moc_service_link.cpp"
